// Pictures of one bundle folder, loaded once per name; a missing picture is an empty 1 × 1 image.
#include "Platform/PictureMemo.h"

#include "Platform/ResourceBundle.h"

#include <utility>

PictureMemo::PictureMemo(QString folder)
    : PictureMemo(
        std::move(folder), [](const QString& f, const QString& n) { return ResourceBundle::shared().location(f, n); })
{ }

PictureMemo::PictureMemo(QString folder, Lookup lookup)
    : m_folder(std::move(folder))
    , m_lookup(std::move(lookup))
{ }

QImage PictureMemo::emptyImage()
{
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage PictureMemo::image(const QString& name)
{
    const auto found = m_memo.constFind(name);
    if (found != m_memo.constEnd())
        return found.value();
    ++m_lookups;
    QImage image;
    if (const auto path = m_lookup(m_folder, name))
        image.load(*path);
    if (image.isNull())
        image = emptyImage();
    // The empty image is remembered too, so a missing picture is looked for once per run.
    m_memo.insert(name, image);
    return image;
}
