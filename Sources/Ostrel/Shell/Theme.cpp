// The shared colours of the controller screens and the shooting games.
#include "Shell/Theme.h"

// Each named colour is a function-local static, built on the first call and kept until the program
// ends, so callers may hold the returned reference.
const QColor& Theme::background()
{
    static const QColor c = QColor::fromRgbF(0.045f, 0.055f, 0.065f);
    return c;
}

const QColor& Theme::panel()
{
    static const QColor c = QColor::fromRgbF(0.078f, 0.09f, 0.1f);
    return c;
}

const QColor& Theme::muted()
{
    static const QColor c = QColor::fromRgbF(0.54f, 0.59f, 0.6f);
    return c;
}

const QColor& Theme::lime()
{
    static const QColor c = QColor::fromRgbF(1.0f, 0.89f, 0.02f);
    return c;
}

const QColor& Theme::orange()
{
    static const QColor c = QColor::fromRgbF(1.0f, 0.65f, 0.36f);
    return c;
}

const QColor& Theme::line()
{
    static const QColor c = QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.08f);
    return c;
}

const QColor& Theme::primary()
{
    static const QColor c = QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.85f);
    return c;
}

QColor Theme::withOpacity(const QColor& colour, double opacity)
{
    QColor c = colour;
    // Works on a copy, so the shared colours stay as they are. line() at opacity 0.5 comes out at
    // alpha 0.08 × 0.5 = 0.04.
    c.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return c;
}

QColor Theme::white(double opacity)
{
    // The opacity has to lie between 0 and 1, the range QColor takes for alpha.
    return QColor::fromRgbF(1.0f, 1.0f, 1.0f, static_cast<float>(opacity));
}
