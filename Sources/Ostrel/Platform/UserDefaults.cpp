#include "Platform/UserDefaults.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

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

} // namespace

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults(standardPath());
    return defaults;
}

UserDefaults::UserDefaults(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
    // QSettings writes through a temporary file and renames it, so a crash never leaves a
    // torn file behind.
    m_settings->setAtomicSyncRequired(true);
}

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

void UserDefaults::setInteger(const std::string& key, std::int64_t value)
{
    m_settings->setValue(settingsKey(key), qlonglong(value));
    m_settings->sync();
}

std::optional<std::vector<std::uint8_t>> UserDefaults::data(const std::string& key) const
{
    const QVariant value = m_settings->value(settingsKey(key));
    if (!value.isValid())
        return std::nullopt;
    const QByteArray bytes = value.toByteArray();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

void UserDefaults::setData(const std::string& key, const std::vector<std::uint8_t>& value)
{
    m_settings->setValue(settingsKey(key),
                         QByteArray(reinterpret_cast<const char*>(value.data()), qsizetype(value.size())));
    m_settings->sync();
}

void UserDefaults::remove(const std::string& key)
{
    m_settings->remove(settingsKey(key));
    m_settings->sync();
}

void UserDefaults::synchronize()
{
    m_settings->sync();
}

QString UserDefaults::filePath() const
{
    return m_settings->fileName();
}
