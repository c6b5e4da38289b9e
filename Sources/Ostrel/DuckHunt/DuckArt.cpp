// The duck hunt's pictures from the bundle folder "DuckHunt/", memoised per name, and the
// blue and red ducks tinted from the one set of duck pictures.
#include "DuckHunt/DuckArt.h"

#include "Platform/PictureMemo.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

PictureMemo& DuckArt::memo()
{
    // Built on the first call and kept, so repeated requests share one cache.
    static PictureMemo memo(QStringLiteral("DuckHunt"));
    return memo;
}

QImage DuckArt::image(const QString& name)
{
    return memo().image(name);
}

QImage DuckArt::duckImage(const QString& name, DuckHuntEngine::DuckColor color)
{
    if (color == DuckHuntEngine::DuckColor::black)
        return image(name);
    // Lives as long as the program and has no lock, so it relies on calls from a single thread.
    static QHash<QString, QImage> tinted;
    // The suffix keeps the two tints of one picture apart; a colour that is neither black nor blue
    // is treated as red.
    const QString key
        = name + (color == DuckHuntEngine::DuckColor::blue ? QStringLiteral("#blue") : QStringLiteral("#red"));
    const auto found = tinted.constFind(key);
    if (found != tinted.constEnd())
        return found.value();
    const QImage result
        = hueRotated(image(name), color == DuckHuntEngine::DuckColor::blue ? blueHueRotation : redHueRotation);
    tinted.insert(key, result);
    return result;
}

QImage DuckArt::hueRotated(const QImage& source, double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    // Rows yield red, green and blue. Each row sums to 1 at any angle, so greys keep their value,
    // and at 0 degrees the matrix is the identity.
    const std::array<double, 9> m {
        0.213 + c * 0.787 - s * 0.213, 0.715 - c * 0.715 - s * 0.715, 0.072 - c * 0.072 + s * 0.928, //
        0.213 - c * 0.213 + s * 0.143, 0.715 + c * 0.285 + s * 0.140, 0.072 - c * 0.072 - s * 0.283, //
        0.213 - c * 0.213 - s * 0.787, 0.715 - c * 0.715 + s * 0.715, 0.072 + c * 0.928 + s * 0.072, //
    };
    // Straight alpha is needed because premultiplied colours are already darkened at soft edges.
    // Writing through scanLine() detaches the data, so the source stays unchanged.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // The matrix can leave the range 0 to 255, and qRgba() would wrap such values around.
    const auto channel = [](double v) { return int(std::lround(std::clamp(v, 0.0, 255.0))); };
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const double r = qRed(p), g = qGreen(p), b = qBlue(p);
            line[x] = qRgba(channel(m[0] * r + m[1] * g + m[2] * b), channel(m[3] * r + m[4] * g + m[5] * b),
                channel(m[6] * r + m[7] * g + m[8] * b), qAlpha(p));
        }
    }
    // Premultiplied is the format QPainter draws most efficiently.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
