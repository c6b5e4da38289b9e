// Capture through Qt Multimedia: binding, small periods, buffer host times from a sample counter.
#include "Platform/QtAudioEngine.h"

#include "Platform/AudioDevices.h"
#include "Platform/BufferClock.h"
#include "Platform/HostClock.h"

#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Lives on the engine's thread and owns the source there.
class QtAudioCaptureWorker : public QObject {
public:
    explicit QtAudioCaptureWorker(QtAudioEngine* engine) : m_engine(engine) {}

    // On the worker thread.
    QString open(const QAudioDevice& device, const QAudioFormat& format)
    {
        m_format = format;
        m_source = new QAudioSource(device, format, this);
        // Small periods: taps are timed to a window, and a late buffer is no tap.
        m_source->setBufferSize(format.bytesForDuration(20000));
        QObject::connect(m_source, &QAudioSource::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::StoppedState && m_source && m_source->error() != QAudio::NoError) {
                m_engine->m_running = false;
                m_engine->notifyChange();
            }
        });
        m_io = m_source->start();
        if (!m_io || m_source->error() != QAudio::NoError) {
            const int code = int(m_source->error());
            close();
            return QStringLiteral("The audio input could not be opened (error %1).").arg(code);
        }
        QObject::connect(m_io, &QIODevice::readyRead, this, [this] { read(); });
        return {};
    }

    void close()
    {
        if (m_source) {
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
        const double arrival = HostClock::seconds();
        m_pending.append(m_io->readAll());
        const int bytesPerFrame = m_format.bytesPerFrame();
        const double rate = m_format.sampleRate();
        if (bytesPerFrame <= 0 || !(rate > 0))
            return;
        const qint64 frames = m_pending.size() / bytesPerFrame;
        if (frames <= 0)
            return;

        const double start = m_clock.stamp(arrival, frames, rate);

        const std::uint32_t limit = std::max<std::uint32_t>(
            1, std::min<std::uint32_t>(m_engine->maxFrames(), std::uint32_t(std::max(rate * 0.1, 1.0))));
        const int channels = std::min(m_format.channelCount(), AudioBuffer::maxChannels);
        AudioBuffer buffer;
        buffer.sampleRate = rate;
        buffer.channelCount = std::uint32_t(std::max(channels, 0));
        buffer.stride = std::uint32_t(m_format.channelCount());
        switch (m_format.sampleFormat()) {
        case QAudioFormat::Float:
            buffer.format = AudioBuffer::SampleFormat::float32;
            break;
        case QAudioFormat::Int16:
            buffer.format = AudioBuffer::SampleFormat::int16;
            break;
        case QAudioFormat::Int32:
            buffer.format = AudioBuffer::SampleFormat::int32;
            break;
        case QAudioFormat::UInt8:
            buffer.format = AudioBuffer::SampleFormat::uint8;
            break;
        default:
            buffer.format = AudioBuffer::SampleFormat::unknown;
            break;
        }
        const int bytesPerSample = m_format.bytesPerSample();
        qint64 done = 0;
        while (done < frames) {
            const auto count = std::uint32_t(std::min<qint64>(limit, frames - done));
            const char* base = m_pending.constData() + done * bytesPerFrame;
            for (int ch = 0; ch < channels; ++ch)
                buffer.planes[std::size_t(ch)] = base + ch * bytesPerSample;
            buffer.frameLength = count;
            m_engine->deliver(buffer, start + double(done) / rate);
            done += count;
        }
        m_pending.remove(0, qsizetype(frames * bytesPerFrame));
    }

    QtAudioEngine* m_engine;
    QAudioFormat m_format;
    QAudioSource* m_source = nullptr;
    QIODevice* m_io = nullptr;
    QByteArray m_pending;
    BufferClock m_clock;
};

QtAudioEngine::QtAudioEngine() : m_mediaDevices(std::make_unique<QMediaDevices>()), m_devicePoll(std::make_unique<QTimer>())
{
    QObject::connect(m_mediaDevices.get(), &QMediaDevices::audioInputsChanged, m_mediaDevices.get(),
        [this] { notifyChange(); });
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

std::optional<std::string> QtAudioEngine::start()
{
    if (m_deviceId == 0)
        return "No audio input is selected.";
    if (m_thread)
        return std::nullopt;
    m_thread = new QThread();
    m_thread->setObjectName(QStringLiteral("pimlox-audio-tap"));
    m_worker = new QtAudioCaptureWorker(this);
    m_worker->moveToThread(m_thread);
    m_thread->start(QThread::TimeCriticalPriority);
    QString error;
    const QAudioDevice device = m_device;
    const QAudioFormat format = m_format;
    QMetaObject::invokeMethod(
        m_worker, [&] { error = m_worker->open(device, format); }, Qt::BlockingQueuedConnection);
    if (!error.isEmpty()) {
        stop();
        return error.toStdString();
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
