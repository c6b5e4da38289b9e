// A cached picture layer must be the very picture painting it in place makes, at every size and pixel density,
// and must follow a change of what it shows.
#include "Shell/LayerCache.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

namespace {

// A small pixel-art picture with a few colours, like a backdrop.
QImage art()
{
    // The odd 37 by 21 size makes the scales used below uneven, and neighbouring pixels differ in
    // colour, so a picture sampled slightly off its place shows up as a difference.
    QImage image(37, 21, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor((x * 37) % 256, (y * 53) % 256, ((x + y) * 11) % 256));
    return image;
}

// Fills the field keeping the picture's proportions, overflow cut off: how the game screens draw a backdrop.
void paintBackdrop(QPainter& painter, QSizeF size, const QImage& picture)
{
    // The larger scale wins so that no edge is left bare. For 1280 by 760 the scales are 34.59 and
    // 36.19; the second gives a picture 1339 wide, which starts at about -29.5 and overhangs
    // equally on both sides. Nothing is clipped here: that is up to the painter's clip or the edge
    // of the image.
    const double scale = std::max(size.width() / picture.width(), size.height() / picture.height());
    const QSizeF drawn(picture.width() * scale, picture.height() * scale);
    painter.drawImage(
        QRectF(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2), drawn), picture);
}

QImage canvas(QSize logical, qreal ratio)
{
    // Multiplying a QSize rounds to whole pixels: 333 by 187 at 1.5 is 499.5 by 280.5, which
    // becomes 500 by 281.
    QImage image(logical * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A colour of its own rather than black or clear, so pixels that a layer wrongly wipes or
    // leaves bare can be told apart.
    image.fill(QColor(20, 40, 60));
    return image;
}

} // namespace

// Paints each case once directly and twice through a cache, then compares the two images exactly,
// with no tolerance. The painters live in inner blocks because they must have finished before the
// images are compared.
TEST(LayerCache, CopyIsThePictureOfPaintingInPlaceAtEverySizeAndDensity)
{
    const QImage picture = art();
    // At ratio 1.5 an odd offset or size falls between device pixels, as does a fractional move at any ratio.
    const std::vector<std::tuple<QSize, qreal, QPointF>> cases = {
        { { 1280, 760 }, 1.0, { 0, 0 } },
        { { 1000, 563 }, 1.0, { 7, 3 } },
        { { 2560, 1440 }, 1.0, { 0, 0 } },
        { { 640, 380 }, 2.0, { 0, 0 } },
        { { 334, 188 }, 1.5, { 2, 4 } },
        { { 333, 187 }, 1.5, { 3, 5 } },
        { { 335, 189 }, 1.5, { 2, 7 } },
        { { 201, 113 }, 1.25, { 1, 3 } },
        { { 300, 170 }, 1.0, { 0.5, 0.25 } },
        { { 300, 170 }, 2.0, { 0.25, 0.75 } },
    };
    for (const auto& [size, ratio, offset] : cases) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height() << " at " << ratio);
        // Beneath the layer a picture that must stay where the layer leaves it.
        QImage direct = canvas(size + QSize(int(std::ceil(offset.x())), int(std::ceil(offset.y()))), ratio);
        QImage cached = direct;
        {
            QPainter painter(&direct);
            painter.translate(offset);
            painter.setClipRect(QRectF(QPointF(0, 0), QSizeF(size)));
            paintBackdrop(painter, QSizeF(size), picture);
        }
        LayerCache cache;
        // The first frame fills the cache and the second must reuse it. The second also lands on
        // top of the first, so a result that changes when drawn twice would no longer match the
        // single direct paint.
        for (int frame = 0; frame < 2; ++frame) {
            QPainter painter(&cached);
            painter.translate(offset);
            painter.setClipRect(QRectF(QPointF(0, 0), QSizeF(size)));
            cache.draw(painter, QSizeF(size), picture.cacheKey(),
                [&](QPainter& layer) { paintBackdrop(layer, QSizeF(size), picture); });
        }
        EXPECT_EQ(cache.renders(), 1);
        EXPECT_TRUE(cached == direct);
    }
}

// Changes one input at a time and counts the repaints: the same frame twice gives 1, new content
// 2, a narrower size 3 and the smoothing hint 4.
TEST(LayerCache, NewContentSizeOrHintsPaintTheLayerAfresh)
{
    QImage target = canvas({ 200, 100 }, 1.0);
    LayerCache cache;
    QColor colour = Qt::red;
    const auto frame = [&](QSizeF size, qint64 content, bool smooth) {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        cache.draw(painter, size, content, [&](QPainter& layer) { layer.fillRect(QRectF(0, 0, 50, 50), colour); });
    };
    frame({ 200, 100 }, 1, false);
    frame({ 200, 100 }, 1, false);
    EXPECT_EQ(cache.renders(), 1);
    // The cache is told of a change only by the content number, so the new colour goes together
    // with a new number, 2 instead of 1.
    colour = Qt::blue;
    frame({ 200, 100 }, 2, false);
    EXPECT_EQ(cache.renders(), 2);
    EXPECT_EQ(target.pixelColor(10, 10), QColor(Qt::blue));
    frame({ 150, 100 }, 2, false);
    EXPECT_EQ(cache.renders(), 3);
    frame({ 150, 100 }, 2, true);
    EXPECT_EQ(cache.renders(), 4);
}

// Under a scale, a rotation, an opacity or another composition mode the callback has to paint
// straight onto the target, with the painter's own settings in force.
TEST(LayerCache, PainterThatCannotCopyPixelForPixelPaintsInPlace)
{
    const QImage picture = art();
    const QSizeF size(300, 170);
    for (const auto& setUp : std::vector<std::function<void(QPainter&)>> {
             [](QPainter& p) { p.scale(1.5, 1.5); },
             [](QPainter& p) { p.rotate(10); },
             [](QPainter& p) { p.setOpacity(0.5); },
             [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Multiply); },
         }) {
        QImage direct = canvas({ 500, 400 }, 1.0);
        QImage cached = direct;
        {
            QPainter painter(&direct);
            setUp(painter);
            paintBackdrop(painter, size, picture);
        }
        LayerCache cache;
        {
            QPainter painter(&cached);
            setUp(painter);
            cache.draw(painter, size, 1, [&](QPainter& layer) { paintBackdrop(layer, size, picture); });
        }
        // No layer was painted at all, so the matching picture below can only have come from
        // painting in place.
        EXPECT_EQ(cache.renders(), 0);
        EXPECT_TRUE(cached == direct);
    }
}

// Checks the choice between a plain copy and a blended one. A plain copy replaces what lies
// beneath, so it is right only when every device pixel of the layer is covered; otherwise the
// canvas colour would be lost in the gaps.
TEST(LayerCache, ALayerCoveringEveryPixelIsCopiedWithoutBlendingAndOthersKeepTheirAlpha)
{
    const QImage picture = art();
    struct Case
    {
        const char* name;
        QSizeF size;
        qreal ratio;
        std::function<void(QPainter&, QSizeF)> paint;
        bool opaque;
    };
    const std::vector<Case> cases = {
        { "backdrop", { 400, 225 }, 1.0, [&](QPainter& p, QSizeF s) { paintBackdrop(p, s, picture); }, true },
        { "backdrop at 2", { 200, 113 }, 2.0, [&](QPainter& p, QSizeF s) { paintBackdrop(p, s, picture); }, true },
        { "one pixel short", { 400, 225 }, 1.0,
            [&](QPainter& p, QSizeF s) { p.fillRect(QRectF(0, 0, s.width() - 1, s.height()), Qt::red); }, false },
        { "a patch on nothing", { 400, 225 }, 1.5,
            [&](QPainter& p, QSizeF) { p.fillRect(QRectF(100, 50, 120, 80), Qt::blue); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QSize logical = c.size.toSize();
        QImage direct = canvas(logical, c.ratio);
        QImage cached = direct;
        {
            QPainter painter(&direct);
            c.paint(painter, c.size);
        }
        LayerCache cache;
        for (int frame = 0; frame < 2; ++frame) {
            QPainter painter(&cached);
            cache.draw(painter, c.size, 1, [&](QPainter& layer) { c.paint(layer, c.size); });
        }
        // A single missing column is enough to decide it: "one pixel short" fills 399 of 400
        // columns, and the last must still show the canvas.
        EXPECT_EQ(cache.opaque(), c.opaque);
        EXPECT_TRUE(cached == direct);
    }
}

// The layer is tied to where its origin falls within a device pixel, not to the position itself.
// At ratio 1.5, x 1 and 3 are device 1.5 and 4.5, both half a pixel in, so they share one layer.
// Next, 2 and 4 are device 3 and 6 and share a second, while 4.5 is device 6.75, a new fraction
// that needs a third.
TEST(LayerCache, AMoveWithinADevicePixelPaintsTheLayerAfreshAndAWholePixelMoveDoesNot)
{
    const QImage picture = art();
    const QSizeF size(120, 68);
    QImage target = canvas({ 200, 120 }, 1.5);
    LayerCache cache;
    // Logical x 1 is device x 1.5, half a pixel in; 2 and 4 start on whole pixels.
    const std::vector<std::pair<double, int>> moves = { { 1, 1 }, { 3, 1 }, { 2, 2 }, { 4, 2 }, { 4.5, 3 } };
    for (const auto& [x, renders] : moves) {
        SCOPED_TRACE(x);
        // Both images start from the untouched target, so each step is compared alone while the
        // one cache carries over from move to move.
        QImage direct = target;
        {
            QPainter painter(&direct);
            painter.translate(x, 0);
            paintBackdrop(painter, size, picture);
        }
        QImage cached = target;
        {
            QPainter painter(&cached);
            painter.translate(x, 0);
            cache.draw(painter, size, 1, [&](QPainter& layer) { paintBackdrop(layer, size, picture); });
        }
        EXPECT_EQ(cache.renders(), renders);
        EXPECT_TRUE(cached == direct);
    }
}
