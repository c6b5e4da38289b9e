#include "Platform/UserDefaults.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <utility>

namespace {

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

std::unique_ptr<QSettings> makeSettings(const QString& filePath)
{
    auto settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    // QSettings writes through a temporary file and renames it, so a crash never leaves a
    // torn file behind.
    settings->setAtomicSyncRequired(true);
    return settings;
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

} // namespace

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults(standardPath());
    return defaults;
}

UserDefaults::UserDefaults(const QString& filePath)
    : m_settings(makeSettings(filePath))
{ }

UserDefaults::~UserDefaults()
{
    m_settings->sync();
}

std::int64_t UserDefaults::integer(const std::string& key) const
{
    const QVariant value = m_settings->value(settingsKey(key));
    if (!value.isValid())
        return 0;
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    return ok ? n : 0;
}

bool UserDefaults::hasValue(const std::string& key) const
{
    return m_settings->contains(settingsKey(key));
}

bool UserDefaults::setInteger(const std::string& key, std::int64_t value)
{
    m_settings->setValue(settingsKey(key), qlonglong(value));
    return synchronize();
}

std::optional<std::vector<std::uint8_t>> UserDefaults::data(const std::string& key) const
{
    const QVariant value = m_settings->value(settingsKey(key));
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    const QByteArray bytes = value.toByteArray();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::optional<std::vector<std::uint8_t>> UserDefaults::storedText(const std::string& key) const
{
    if (!isPlainKey(key))
        return std::nullopt;
    QFile file(m_settings->fileName());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll();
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

bool UserDefaults::setData(const std::string& key, const std::vector<std::uint8_t>& value)
{
    m_settings->setValue(
        settingsKey(key), QByteArray(reinterpret_cast<const char*>(value.data()), qsizetype(value.size())));
    return synchronize();
}

bool UserDefaults::remove(const std::string& key)
{
    m_settings->remove(settingsKey(key));
    return synchronize();
}

bool UserDefaults::synchronize()
{
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError)
        return true;
    // The settings object keeps its first error for good, so whether the disk takes the values now
    // is asked of a new one that holds exactly the same values.
    std::vector<std::pair<QString, QVariant>> values;
    for (const QString& key : m_settings->allKeys())
        values.emplace_back(key, m_settings->value(key));
    const QString path = m_settings->fileName();
    m_settings.reset();
    m_settings = makeSettings(path);
    m_settings->clear();
    for (const auto& [key, value] : values)
        m_settings->setValue(key, value);
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QString UserDefaults::sideFilePath(const std::string& name) const
{
    return QFileInfo(m_settings->fileName()).absoluteDir().filePath(QString::fromStdString(name));
}

bool UserDefaults::writeSideFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const
{
    QDir().mkpath(QFileInfo(m_settings->fileName()).absolutePath());
    QSaveFile file(sideFilePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())) != qsizetype(bytes.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString UserDefaults::filePath() const
{
    return m_settings->fileName();
}
