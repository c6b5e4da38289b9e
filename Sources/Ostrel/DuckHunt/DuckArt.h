// The duck hunt's pictures from the bundle folder "DuckHunt/", memoised per name, and the
// blue and red ducks tinted from the one set of duck pictures.
#pragma once

#include "DuckHunt/DuckHuntEngine.h"

#include <QImage>
#include <QString>

class PictureMemo;

struct DuckArt
{
    // Degrees of hue rotation that turn the black duck's picture into a blue or red one.
    static constexpr double blueHueRotation = 75;
    static constexpr double redHueRotation = 190;

    // The picture `name` without extension (for example "meadow"); an empty 1 × 1 image when
    // the file is missing or unreadable. Main thread only.
    [[nodiscard]] static QImage image(const QString& name);
    // The picture for a duck of this colour: the picture itself for a black duck, else its
    // hue-rotated copy, computed once per (name, colour) and kept.
    [[nodiscard]] static QImage duckImage(const QString& name, DuckHuntEngine::DuckColor color);

    // The luminance-preserving hue rotation (the colour matrix of SVG's feColorMatrix
    // "hueRotate") applied to every pixel's straight-alpha colour; alpha is kept.
    [[nodiscard]] static QImage hueRotated(const QImage& image, double degrees);

    // The memo behind image() (tests).
    static PictureMemo& memo();
};
