// Integer and data values under string keys, kept across launches: held in memory, written by a thread of their own.
#include "Platform/UserDefaults.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace {

using Values = std::map<QString, QVariant>;

// QSettings treats "/" as a group separator; the keys are flat names, so keep them flat.
QString settingsKey(const std::string& key)
{
    QString k = QString::fromStdString(key);
    k.replace('/', QChar(0x2215));
    return k;
}

QString standardPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + "/.config";
    return dir + "/pimlox/pimlox.ini";
}

bool isPlainKey(const std::string& key)
{
    if (key.empty())
        return false;
    for (const char c : key) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
            || c == '_' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

// The lock every writer of the settings file holds while it writes (the settings writer takes the
// same one), so a temporary copy is never taken away from under another instance's write.
QString lockPath(const QString& filePath)
{
    return filePath + ".lock";
}

// Temporary copies of the settings file are named after it with six letters or digits appended.
void removeStaleTemporaries(const QString& filePath)
{
    const QFileInfo info(filePath);
    QDir dir = info.absoluteDir();
    if (!dir.exists())
        return;
    QLockFile lock(lockPath(filePath));
    // Another instance writing now holds the lock: its temporary copy is not stale.
    if (!lock.tryLock(0))
        return;
    const QRegularExpression pattern("^" + QRegularExpression::escape(info.fileName()) + "\\.[A-Za-z0-9]{6}$");
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat st;
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(path.constData());
    }
}

// Writes every value to the file in one atomic replacement; false when the disk did not take it.
// The file gets exactly these values, in the settings format it always had.
bool writeValues(const QString& filePath, const Values& values)
{
    QSettings settings(filePath, QSettings::IniFormat);
    // Through a temporary file, synced and renamed over the old one: a kill never leaves a torn file.
    settings.setAtomicSyncRequired(true);
    settings.clear();
    for (const auto& [key, value] : values)
        settings.setValue(key, value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace

// What the writer thread shares with its owner. The thread holds it too, so an owner that stops
// waiting for a hung disk can go away while the thread is still stuck in its write.
struct UserDefaults::Writer
{
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    QString filePath;
    Values pending;
    std::uint64_t handedOver = 0; // generation of `pending`
    std::uint64_t finished = 0; // generation of the last write that ended, well or not
    bool stopping = false;
    WriteHook hook;
    // Set and cleared on the main thread only; the reports posted there check it.
    UserDefaults* owner = nullptr;
    std::thread thread;

    void run(const std::shared_ptr<Writer>& self)
    {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || finished != handedOver; });
            if (finished == handedOver)
                return;
            // The latest values only: everything handed over meanwhile is in this one write.
            const Values values = pending;
            const std::uint64_t generation = handedOver;
            const WriteHook slowDisk = hook;
            lock.unlock();
            if (slowDisk)
                slowDisk();
            const bool ok = writeValues(filePath, values);
            // Told before the write counts as finished, so whoever waited for it and then turns the
            // event loop hears how it went.
            post(self, ok);
            lock.lock();
            finished = generation;
            done.notify_all();
        }
    }

    static void post(const std::weak_ptr<Writer>& weak, bool ok)
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [weak, ok] {
                if (const auto writer = weak.lock(); writer && writer->owner)
                    writer->owner->report(ok);
            },
            Qt::QueuedConnection);
    }
};

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults(standardPath());
    return defaults;
}

UserDefaults::UserDefaults(const QString& filePath)
    : m_filePath(filePath)
    , m_writer(std::make_shared<Writer>())
{
    removeStaleTemporaries(filePath);
    {
        QFile file(filePath);
        if (file.open(QIODevice::ReadOnly))
            m_loadedText = file.readAll();
    }
    {
        QSettings settings(filePath, QSettings::IniFormat);
        for (const QString& key : settings.allKeys())
            m_values.emplace(key, settings.value(key));
    }
    // Data is written in one form only. A value typed in another form that the settings reader
    // still turns into bytes (a "@Variant(...)" of bytes, cut short, reads as empty bytes) is not
    // this program's data, and keeps its text for whoever reads it.
    for (const auto& [key, value] : m_values) {
        if (value.typeId() != QMetaType::QByteArray)
            continue;
        const auto text = storedText(key.toStdString());
        if (!text)
            continue;
        // The settings writer puts a value with a comma or a quote in it in quotes.
        const QByteArray stored(reinterpret_cast<const char*>(text->data()), qsizetype(text->size()));
        if (!stored.startsWith("@ByteArray(") && !stored.startsWith("\"@ByteArray("))
            m_foreignData.insert(key);
    }
    m_writer->filePath = filePath;
    m_writer->pending = m_values;
    m_writer->owner = this;
    m_writer->thread = std::thread([writer = m_writer] { writer->run(writer); });
}

UserDefaults::~UserDefaults()
{
    m_writer->owner = nullptr;
    const bool written = waitUntilWritten(quitWriteBound);
    {
        std::lock_guard lock(m_writer->mutex);
        m_writer->stopping = true;
    }
    m_writer->wake.notify_all();
    // A writer stuck on a dead disk is left to finish on its own; it holds what it needs.
    if (written)
        m_writer->thread.join();
    else
        m_writer->thread.detach();
}

std::int64_t UserDefaults::integer(const std::string& key) const
{
    const auto found = m_values.find(settingsKey(key));
    if (found == m_values.end() || !found->second.isValid())
        return 0;
    bool ok = false;
    const qlonglong n = found->second.toLongLong(&ok);
    return ok ? n : 0;
}

bool UserDefaults::hasValue(const std::string& key) const
{
    return m_values.count(settingsKey(key)) > 0;
}

std::optional<std::vector<std::uint8_t>> UserDefaults::data(const std::string& key) const
{
    const auto found = m_values.find(settingsKey(key));
    if (found == m_values.end() || found->second.typeId() != QMetaType::QByteArray || m_foreignData.count(found->first))
        return std::nullopt;
    const QByteArray bytes = found->second.toByteArray();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::optional<std::vector<std::uint8_t>> UserDefaults::storedText(const std::string& key) const
{
    if (!isPlainKey(key))
        return std::nullopt;
    const QByteArray& text = m_loadedText;
    const QByteArray wanted = QByteArray::fromStdString(key);
    // Keys outside any section and those of [General] are the top-level keys; a later line of the
    // same key is the one the settings reader keeps.
    std::optional<std::vector<std::uint8_t>> found;
    bool topLevel = true;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArray line = text.mid(start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            topLevel = trimmed == "[General]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!topLevel || equals < 0 || line.left(equals).trimmed() != wanted)
            continue;
        QByteArray value = line.mid(equals + 1);
        // A backslash at the end of a line continues the value on the next one.
        while (value.endsWith('\\') && start < text.size()) {
            qsizetype next = text.indexOf('\n', start);
            if (next < 0)
                next = text.size();
            value += '\n' + text.mid(start, next - start);
            start = next + 1;
            if (value.endsWith('\r'))
                value.chop(1);
        }
        value = value.trimmed();
        found = std::vector<std::uint8_t>(value.begin(), value.end());
    }
    return found;
}

void UserDefaults::setInteger(const std::string& key, std::int64_t value)
{
    m_values[settingsKey(key)] = QVariant(qlonglong(value));
    m_foreignData.erase(settingsKey(key));
    changed();
}

void UserDefaults::setData(const std::string& key, const std::vector<std::uint8_t>& value)
{
    m_values[settingsKey(key)]
        = QVariant(QByteArray(reinterpret_cast<const char*>(value.data()), qsizetype(value.size())));
    m_foreignData.erase(settingsKey(key));
    changed();
}

void UserDefaults::remove(const std::string& key)
{
    m_values.erase(settingsKey(key));
    m_foreignData.erase(settingsKey(key));
    changed();
}

void UserDefaults::changed()
{
    {
        std::lock_guard lock(m_writer->mutex);
        m_writer->pending = m_values;
        ++m_writer->handedOver;
    }
    m_writer->wake.notify_one();
}

bool UserDefaults::waitUntilWritten(std::chrono::milliseconds bound)
{
    std::unique_lock lock(m_writer->mutex);
    const std::uint64_t wanted = m_writer->handedOver;
    return m_writer->done.wait_for(lock, bound, [&] { return m_writer->finished >= wanted; });
}

void UserDefaults::report(bool ok)
{
    m_lastWriteFailed = !ok;
    emit written(ok);
}

void UserDefaults::setWriteHook(WriteHook hook)
{
    std::lock_guard lock(m_writer->mutex);
    m_writer->hook = std::move(hook);
}

QString UserDefaults::sideFilePath(const std::string& name) const
{
    return QFileInfo(m_filePath).absoluteDir().filePath(QString::fromStdString(name));
}

bool UserDefaults::sideFileNameTaken(const std::string& name) const
{
    struct stat st;
    return ::lstat(QFile::encodeName(sideFilePath(name)).constData(), &st) == 0 || errno != ENOENT;
}

bool UserDefaults::writeSideFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    QDir().mkpath(folder);
    const QByteArray target = QFile::encodeName(sideFilePath(name));
    // Under the writers' lock: a start-up of another instance must not take the temporary away.
    QLockFile lock(lockPath(m_filePath));
    if (!lock.tryLock(2000))
        return false;
    // Only a regular file of that name is replaced; a link is never followed and a directory or
    // anything else is left alone.
    const auto regularOrAbsent = [&] {
        struct stat st;
        if (::lstat(target.constData(), &st) != 0)
            return errno == ENOENT;
        return S_ISREG(st.st_mode);
    };
    if (!regularOrAbsent())
        return false;
    // A new file of a fresh name (never an existing one, nor a link someone placed there), named as
    // the settings file's own temporaries so a copy a kill leaves behind is cleared at the next start.
    QByteArray temporary = QFile::encodeName(QFileInfo(m_filePath).absoluteFilePath()) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto fail = [&] {
        ::close(fd);
        ::unlink(temporary.constData());
        return false;
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail();
        done += std::size_t(n);
    }
    if (::fsync(fd) != 0)
        return fail();
    if (::close(fd) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    // Renaming replaces whatever has the name without following it; one more look keeps a
    // directory or link that appeared meanwhile from being touched (a directory fails the rename).
    if (!regularOrAbsent() || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}
