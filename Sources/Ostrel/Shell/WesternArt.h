// The saloon shootout's pictures from the bundle folder "Western/", memoised per name.
#pragma once

#include <QImage>
#include <QString>

class PictureMemo;

struct WesternArt
{
    // The picture `name` without extension (for example "saloon"); an empty 1 × 1 image when
    // the file is missing or unreadable. Main thread only.
    [[nodiscard]] static QImage image(const QString& name);
    // The memo behind image() (tests).
    static PictureMemo& memo();
};
