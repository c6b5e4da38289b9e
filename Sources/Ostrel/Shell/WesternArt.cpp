// The saloon shootout's pictures from the bundle folder "Western/", memoised per name.
#include "Shell/WesternArt.h"

#include "Platform/PictureMemo.h"

PictureMemo& WesternArt::memo()
{
    static PictureMemo memo(QStringLiteral("Western"));
    return memo;
}

QImage WesternArt::image(const QString& name)
{
    return memo().image(name);
}
