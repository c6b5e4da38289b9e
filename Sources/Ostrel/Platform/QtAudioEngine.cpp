// Capture through Qt Multimedia: binding, small periods, whole windows timed from a sample counter.
#include "Platform/QtAudioEngine.h"

#include "Platform/AudioDevices.h"
#include "Platform/CaptureStream.h"
#include "Platform/HostClock.h"

#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

// Lives on the engine's thread and owns the source there.
class QtAudioCaptureWorker : public QObject
{
public:
    explicit QtAudioCaptureWorker(QtAudioEngine* engine)
        : m_engine(engine)
    { }

    // On the worker thread.
    // The source's error when it cannot start, else NoError.
    QAudio::Error open(const QAudioDevice& device, const QAudioFormat& format)
    {
        m_format = format;
        // A new source is a new stream: nothing carried over from another format or start.
        const auto tenth = std::uint32_t(std::max(format.sampleRate() * 0.1, 1.0));
        const std::uint32_t tapFrames = m_engine->maxFrames();
        m_stream.reset(streamFormat(format), tapFrames > 0 ? std::min(tapFrames, tenth) : tenth);
        m_sink = [this](const AudioBuffer& buffer, double start) { m_engine->deliver(buffer, start); };
        m_source = new QAudioSource(device, format, this);
        // Small periods: taps are timed to a window, and a late buffer is no tap.
        m_source->setBufferSize(format.bytesForDuration(20000));
        QObject::connect(m_source, &QAudioSource::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::StoppedState && m_source && m_source->error() != QAudio::NoError) {
                // The stream has ended: its last samples go out as a shorter window.
                m_stream.finish(m_sink);
                m_engine->m_running = false;
                m_engine->notifyChange();
            }
        });
        m_io = m_source->start();
        if (!m_io || m_source->error() != QAudio::NoError) {
            const QAudio::Error error = m_source->error() != QAudio::NoError ? m_source->error() : QAudio::OpenError;
            close();
            return error;
        }
        QObject::connect(m_io, &QIODevice::readyRead, this, [this] { read(); });
        return QAudio::NoError;
    }

    void close()
    {
        if (m_source) {
            // The source deletes its device when it fails; only a healthy one has samples left.
            if (m_io && m_source->error() == QAudio::NoError)
                read();
            m_stream.finish(m_sink);
            QObject::disconnect(m_source, nullptr, this, nullptr);
            m_source->stop();
            delete m_source;
        }
        m_source = nullptr;
        m_io = nullptr;
    }

private:
    void read()
    {
        if (!m_io)
            return;
        m_stream.read(
            std::size_t(std::max<qint64>(m_io->bytesAvailable(), 0)),
            [this](char* to, std::size_t capacity) { return m_io->read(to, qint64(capacity)); }, HostClock::seconds,
            m_sink);
    }

    static CaptureStream::Format streamFormat(const QAudioFormat& format)
    {
        CaptureStream::Format result;
        result.sampleRate = format.sampleRate();
        result.channels = format.channelCount();
        result.bytesPerSample = format.bytesPerSample();
        switch (format.sampleFormat()) {
        case QAudioFormat::Float:
            result.sampleFormat = AudioBuffer::SampleFormat::float32;
            break;
        case QAudioFormat::Int16:
            result.sampleFormat = AudioBuffer::SampleFormat::int16;
            break;
        case QAudioFormat::Int32:
            result.sampleFormat = AudioBuffer::SampleFormat::int32;
            break;
        case QAudioFormat::UInt8:
            result.sampleFormat = AudioBuffer::SampleFormat::uint8;
            break;
        default:
            result.sampleFormat = AudioBuffer::SampleFormat::unknown;
            break;
        }
        return result;
    }

    QtAudioEngine* m_engine;
    QAudioFormat m_format;
    QAudioSource* m_source = nullptr;
    QPointer<QIODevice> m_io;
    CaptureStream m_stream;
    CaptureStream::Sink m_sink;
};

QtAudioEngine::QtAudioEngine()
    : m_mediaDevices(std::make_unique<QMediaDevices>())
    , m_devicePoll(std::make_unique<QTimer>())
{
    QObject::connect(
        m_mediaDevices.get(), &QMediaDevices::audioInputsChanged, m_mediaDevices.get(), [this] { notifyChange(); });
    // Some backends update the list without announcing it: look for the bound device going away.
    m_devicePoll->setInterval(250);
    QObject::connect(m_devicePoll.get(), &QTimer::timeout, m_devicePoll.get(), [this] {
        if (m_running && !currentDevice()) {
            m_devicePoll->stop();
            notifyChange();
        }
    });
}

QtAudioEngine::~QtAudioEngine()
{
    stop();
}

int QtAudioEngine::selectDevice(std::uint32_t deviceId)
{
    for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
        if (!device.isNull() && QtAudioDevices::idFor(device.id().toStdString()) == deviceId) {
            m_device = device;
            m_deviceId = deviceId;
            QAudioFormat format = device.preferredFormat();
            if (format.sampleRate() <= 0)
                format.setSampleRate(48000);
            if (format.channelCount() <= 0)
                format.setChannelCount(1);
            format.setChannelCount(std::min(format.channelCount(), AudioBuffer::maxChannels));
            format.setSampleFormat(QAudioFormat::Float);
            if (!device.isFormatSupported(format))
                format.setSampleFormat(QAudioFormat::Int16);
            m_format = format;
            return 0;
        }
    }
    return deviceNotFound;
}

std::optional<std::uint32_t> QtAudioEngine::currentDevice() const
{
    if (m_deviceId == 0)
        return std::nullopt;
    for (const QAudioDevice& device : QMediaDevices::audioInputs())
        if (device.id() == m_device.id())
            return m_deviceId;
    return std::nullopt;
}

AudioEngine::Format QtAudioEngine::inputFormat() const
{
    if (m_deviceId == 0)
        return {};
    return { double(m_format.sampleRate()), std::uint32_t(std::max(m_format.channelCount(), 0)) };
}

void QtAudioEngine::installTap(std::uint32_t maxFrames, TapBlock block)
{
    std::lock_guard lock(m_mutex);
    m_maxFrames = maxFrames;
    m_tap = std::move(block);
}

void QtAudioEngine::removeTap()
{
    std::lock_guard lock(m_mutex);
    m_tap = nullptr;
}

std::uint32_t QtAudioEngine::maxFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_maxFrames;
}

void QtAudioEngine::deliver(const AudioBuffer& buffer, std::optional<double> hostTime)
{
    std::lock_guard lock(m_mutex);
    if (m_tap)
        m_tap(buffer, hostTime);
}

void QtAudioEngine::setConfigurationChangeHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_mutex);
    m_onChange = std::move(handler);
}

void QtAudioEngine::notifyChange()
{
    std::function<void()> handler;
    {
        std::lock_guard lock(m_mutex);
        handler = m_onChange;
    }
    if (handler)
        handler();
}

QAudio::Error QtAudioEngine::openSource()
{
    m_thread = new QThread();
    m_thread->setObjectName(QStringLiteral("pimlox-audio-tap"));
    m_worker = new QtAudioCaptureWorker(this);
    m_worker->moveToThread(m_thread);
    m_thread->start(QThread::TimeCriticalPriority);
    QAudio::Error error = QAudio::NoError;
    const QAudioDevice device = m_device;
    const QAudioFormat format = m_format;
    QMetaObject::invokeMethod(
        m_worker, [&] { error = m_worker->open(device, format); }, Qt::BlockingQueuedConnection);
    return error;
}

std::optional<std::string> QtAudioEngine::start()
{
    if (m_deviceId == 0)
        return "No audio input is selected.";
    if (m_thread)
        return std::nullopt;
    QAudio::Error error = openSource();
    // A fatal error before any sample: the toolkit has no connection to the sound server. Qt 6.4
    // connects once per process and tries again only once, three seconds after losing the server;
    // a new audio source or device list reuses that dead connection, so only a new process helps.
    if (error == QAudio::FatalError) {
        stop();
        return std::string(lostServerReason);
    }
    if (error != QAudio::NoError) {
        stop();
        return "The audio input could not be opened (error " + std::to_string(int(error)) + ").";
    }
    m_running = true;
    m_devicePoll->start();
    return std::nullopt;
}

void QtAudioEngine::stop()
{
    m_running = false;
    m_devicePoll->stop();
    if (!m_thread)
        return;
    QtAudioCaptureWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker,
        [worker] {
            worker->close();
            delete worker;
        },
        Qt::BlockingQueuedConnection);
    m_worker = nullptr;
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}
