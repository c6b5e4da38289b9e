// The one mapping from (size, weight, design) to the fonts the screens draw with.
#pragma once

#include <QFont>

struct Fonts
{
    // Black falls back to the heaviest face a family has installed.
    enum class Weight { regular, medium, semibold, bold, black };
    // system is Inter, monospaced JetBrains Mono, rounded Comfortaa; DejaVu covers missing symbols.
    enum class Design { system, monospaced, rounded };

    // A font of `size` logical pixels, with letter spacing `tracking` in pixels.
    [[nodiscard]] static QFont font(
        double size, Weight weight = Weight::regular, Design design = Design::system, double tracking = 0.0);
    [[nodiscard]] static QFont mono(double size, Weight weight = Weight::regular, double tracking = 0.0)
    {
        return font(size, weight, Design::monospaced, tracking);
    }
};
