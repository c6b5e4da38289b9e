// The one mapping from (size, weight, design) to the fonts the screens draw with.
#include "Shell/Fonts.h"

#include <QStringList>

#include <cmath>

// Builds a font from one design, weight and size. The design picks a family list tried in order
// plus a style hint for when none is installed, and the weight is then set on top of it. Size and
// tracking go in last, each only when its value calls for it.
QFont Fonts::font(double size, Weight weight, Design design, double tracking)
{
    QFont f;
    switch (design) {
    case Design::system:
        f.setFamilies({ QStringLiteral("Inter"), QStringLiteral("DejaVu Sans") });
        f.setStyleHint(QFont::SansSerif);
        break;
    case Design::monospaced:
        f.setFamilies({ QStringLiteral("JetBrains Mono"), QStringLiteral("DejaVu Sans Mono") });
        f.setStyleHint(QFont::Monospace);
        f.setFixedPitch(true);
        break;
    case Design::rounded:
        f.setFamilies({ QStringLiteral("Comfortaa"), QStringLiteral("DejaVu Sans") });
        f.setStyleHint(QFont::SansSerif);
        break;
    }
    switch (weight) {
    case Weight::regular:
        f.setWeight(QFont::Normal);
        break;
    case Weight::medium:
        f.setWeight(QFont::Medium);
        break;
    case Weight::semibold:
        f.setWeight(QFont::DemiBold);
        break;
    case Weight::bold:
        f.setWeight(QFont::Bold);
        break;
    case Weight::black:
        f.setWeight(QFont::Black);
        break;
    }
    const double rounded = std::round(size);
    // Pixel sizes are integers in Qt, so only whole sizes go that way. A size of 10.5 becomes
    // 7.875 points, which is 10.5 pixels at 96 dpi. Zero or less keeps the default size.
    if (size > 0 && std::abs(size - rounded) < 1e-9)
        f.setPixelSize(static_cast<int>(rounded));
    else if (size > 0)
        f.setPointSizeF(size * 72.0 / 96.0);
    if (tracking != 0.0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    f.setKerning(true);
    return f;
}
