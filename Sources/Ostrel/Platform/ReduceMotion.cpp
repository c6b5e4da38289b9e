// The desktop's reduce-motion preference, read once and kept.
#include "Platform/ReduceMotion.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace {
// Empty means not determined yet; enabled() fills it and setOverride() replaces or empties it.
std::optional<bool>& cached()
{
    static std::optional<bool> value;
    return value;
}

bool isFalse(const QString& text)
{
    const QString t = text.trimmed().toLower();
    return t == QLatin1String("false") || t == QLatin1String("0");
}
} // namespace

// Either file is enough to turn the preference on. A GTK file that leaves animations enabled does
// not settle it, and the KDE file is still consulted.
bool ReduceMotion::readFrom(const QString& gtkSettingsIni, const QString& kdeGlobals)
{
    if (!gtkSettingsIni.isEmpty() && QFile::exists(gtkSettingsIni)) {
        QSettings gtk(gtkSettingsIni, QSettings::IniFormat);
        const QVariant v = gtk.value(QStringLiteral("Settings/gtk-enable-animations"));
        if (v.isValid() && isFalse(v.toString()))
            return true;
    }
    if (!kdeGlobals.isEmpty() && QFile::exists(kdeGlobals)) {
        QSettings kde(kdeGlobals, QSettings::IniFormat);
        const QVariant v = kde.value(QStringLiteral("KDE/AnimationDurationFactor"));
        bool ok = false;
        // Text that is no number also converts to 0.0, so only `ok` tells it from a real zero. "0"
        // and "0.0" both count as reduced motion, while "0.5" does not.
        const double factor = v.toString().toDouble(&ok);
        if (v.isValid() && ok && factor == 0.0)
            return true;
    }
    return false;
}

bool ReduceMotion::enabled()
{
    if (!cached()) {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        cached() = readFrom(config + QStringLiteral("/gtk-3.0/settings.ini"), config + QStringLiteral("/kdeglobals"));
    }
    return *cached();
}

void ReduceMotion::setOverride(std::optional<bool> value)
{
    cached() = value;
}
