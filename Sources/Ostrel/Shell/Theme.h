// The shared colours of the controller screens and the shooting games.
#pragma once

#include <QColor>

struct Theme
{
    static const QColor& background();
    static const QColor& panel();
    static const QColor& muted();
    // A warm yellow despite its name; the console's yellow too.
    static const QColor& lime();
    static const QColor& orange();
    // White at opacity 0.08: hairlines between areas.
    static const QColor& line();
    // The primary text colour of the dark appearance the window uses.
    static const QColor& primary();

    // The colour at the given opacity (multiplied into its own alpha).
    [[nodiscard]] static QColor withOpacity(const QColor& colour, double opacity);
    [[nodiscard]] static QColor white(double opacity);
};
