// The desktop's reduce-motion preference, read once and kept.
#pragma once

#include <QString>

#include <optional>

class ReduceMotion
{
public:
    // True when the desktop asks for fewer animations; read on first use and cached.
    [[nodiscard]] static bool enabled();
    // Fixes the answer (tests); none reads the desktop again on next use.
    static void setOverride(std::optional<bool> value);

    // The preference as the given settings files state it (GTK's settings.ini, KDE's kdeglobals);
    // off when neither says anything.
    [[nodiscard]] static bool readFrom(const QString& gtkSettingsIni, const QString& kdeGlobals);
};
