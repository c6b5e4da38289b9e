// A mini-game frame from a kept layer of its unchanging shapes plus a clipped fresh drawing where shapes move.
#include "MiniGames/MiniLayers.h"

#include <QColor>
#include <QString>

#include <bit>
#include <cmath>

namespace {

thread_local MiniLayers::Frame* currentFrame = nullptr;

// Above this share of the frame drawn again, a copy saves too little to pay for the survey and the clipping.
constexpr double mostMovingShare = 0.9;
// Empty tiles between two moving runs of a row that are drawn again with them.
constexpr int closeGap = 3;

// The smallest whole-pixel rectangle holding `rect`, grown by `margin` pixels on every side.
QRect outward(const QRectF& rect, int margin)
{
    const int left = int(std::floor(rect.left())) - margin;
    const int top = int(std::floor(rect.top())) - margin;
    const int right = int(std::ceil(rect.right())) + margin;
    const int bottom = int(std::ceil(rect.bottom())) + margin;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// How far (in units) a shape's pixels may reach past its box, with `scale` the playfield's scale onto logical
// pixels: an antialiased edge and the rounding of the area out to whole pixels.
double reachOf(const QTransform& scale)
{
    return 1 + 3 / std::min(scale.m11(), scale.m22());
}

// The moving area of `survey` in logical pixels of the canvas, which whole device pixels bound at the densities a
// layer is copied at.
QRegion logicalArea(
    const MiniLayers::Frame& survey, const QTransform& unitToDevice, const QTransform& logicalToDevice, QSizeF size)
{
    const QRect canvas(0, 0, int(std::ceil(size.width())), int(std::ceil(size.height())));
    const qreal ratio = logicalToDevice.m11();
    const qreal dx = logicalToDevice.dx();
    const qreal dy = logicalToDevice.dy();
    QRegion area;
    for (const QRect& units : survey.movingArea()) {
        const QRectF device = unitToDevice.mapRect(QRectF(units));
        area += outward(QRectF((device.left() - dx) / ratio, (device.top() - dy) / ratio, device.width() / ratio,
                            device.height() / ratio),
            1);
    }
    return area & canvas;
}

std::int64_t areaOf(const QRegion& region)
{
    std::int64_t area = 0;
    for (const QRect& rect : region)
        area += std::int64_t(rect.width()) * rect.height();
    return area;
}

} // namespace

namespace {

// The tiles a playfield box touches, cut to the playfield; false when it touches none.
bool tileSpan(const QRectF& box, int& firstColumn, int& lastColumn, int& firstRow, int& lastRow)
{
    using Frame = MiniLayers::Frame;
    const double left = std::max(box.left(), 0.0);
    const double top = std::max(box.top(), 0.0);
    const double right = std::min(box.right(), 320.0);
    const double bottom = std::min(box.bottom(), 180.0);
    if (!(right > left) || !(bottom > top))
        return false;
    firstColumn = int(left) / Frame::tile;
    firstRow = int(top) / Frame::tile;
    lastColumn = std::min(int(std::ceil(right)) - 1, 319) / Frame::tile;
    lastRow = std::min(int(std::ceil(bottom)) - 1, 179) / Frame::tile;
    return true;
}

std::uint64_t columnBits(int first, int last)
{
    const std::uint64_t upTo = last >= 63 ? ~0ULL : (1ULL << (last + 1)) - 1;
    return upTo & ~((1ULL << first) - 1);
}

} // namespace

void MiniLayers::Frame::stays(std::uint64_t shape, const QRect& opaqueCover)
{
    m_key = mix(m_key, shape);
    if (opaqueCover.isEmpty())
        return;
    // Tiles wholly under an opaque shape drawn later show nothing of what moved there before; the last row of
    // tiles ends at the playfield's bottom edge.
    const int firstColumn = std::max(0, (opaqueCover.left() + tile - 1) / tile);
    const int lastColumn = std::min(columns, (opaqueCover.right() + 1) / tile) - 1;
    const int firstRow = std::max(0, (opaqueCover.top() + tile - 1) / tile);
    int lastRow = std::min(rows, (opaqueCover.bottom() + 1) / tile) - 1;
    if (opaqueCover.bottom() + 1 >= 180)
        lastRow = rows - 1;
    if (opaqueCover.left() < 0 || firstColumn > lastColumn || firstRow > lastRow)
        return;
    const std::uint64_t keep = ~columnBits(firstColumn, lastColumn);
    for (int r = firstRow; r <= lastRow; ++r)
        m_tiles[std::size_t(r)] &= keep;
}

void MiniLayers::Frame::moves(const QRectF& box, std::uint64_t shape)
{
    int firstColumn, lastColumn, firstRow, lastRow;
    if (!tileSpan(box.adjusted(-m_reach, -m_reach, m_reach, m_reach), firstColumn, lastColumn, firstRow, lastRow))
        return;
    const std::uint64_t bits = columnBits(firstColumn, lastColumn);
    // The key so far places the shape among the shapes that stay: the same shape drawn above or below one of them
    // is another content.
    const std::uint64_t drawn = mix(m_key, shape);
    for (int r = firstRow; r <= lastRow; ++r) {
        m_tiles[std::size_t(r)] |= bits;
        for (int c = firstColumn; c <= lastColumn; ++c) {
            std::uint64_t& content = m_contents[std::size_t(r * columns + c)];
            content = mix(content, drawn);
        }
    }
}

bool MiniLayers::Frame::reaches(const QRectF& box) const
{
    int firstColumn, lastColumn, firstRow, lastRow;
    if (!tileSpan(box.adjusted(-m_reach, -m_reach, m_reach, m_reach), firstColumn, lastColumn, firstRow, lastRow))
        return false;
    const std::uint64_t bits = columnBits(firstColumn, lastColumn);
    for (int r = firstRow; r <= lastRow; ++r)
        if (m_tiles[std::size_t(r)] & bits)
            return true;
    return false;
}

std::vector<QRect> MiniLayers::Frame::movingArea() const
{
    std::vector<QRect> area;
    for (int r = 0; r < rows; ++r) {
        const std::uint64_t row = m_tiles[std::size_t(r)];
        int c = 0;
        while (c < columns) {
            if (!(row >> c & 1)) {
                ++c;
                continue;
            }
            int end = c;
            while (end + 1 < columns && (row >> (end + 1) & 1))
                ++end;
            const QRect run(c * tile, r * tile, (end - c + 1) * tile, std::min(tile, 180 - r * tile));
            // A run the same as the one above extends it.
            if (!area.empty() && area.back().left() == run.left() && area.back().right() == run.right()
                && area.back().bottom() + 1 == run.top())
                area.back().setBottom(run.bottom());
            else
                area.push_back(run);
            c = end + 1;
        }
    }
    return area;
}

void MiniLayers::Frame::closeGaps(int gap)
{
    for (std::uint64_t& row : m_tiles) {
        int last = -1;
        for (int c = 0; c < columns; ++c) {
            if (!(row >> c & 1))
                continue;
            if (last >= 0 && c - last > 1 && c - last - 1 <= gap)
                row |= columnBits(last + 1, c - 1);
            last = c;
        }
    }
}

void MiniLayers::Frame::setArea(const Frame& survey)
{
    m_tiles = survey.m_tiles;
    m_reach = survey.m_reach;
}

MiniLayers::Frame* MiniLayers::Frame::current()
{
    return currentFrame;
}

MiniLayers::Scope::Scope(Frame& frame)
    : Scope(&frame)
{ }

MiniLayers::Scope::Scope(Frame* frame)
    : m_previous(currentFrame)
{
    currentFrame = frame;
}

MiniLayers::Scope::~Scope()
{
    currentFrame = m_previous;
}

std::uint64_t MiniLayers::mix(std::uint64_t hash, std::uint64_t value)
{
    // splitmix64's finaliser over the running hash and the value.
    std::uint64_t z = hash ^ (value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2));
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::uint64_t MiniLayers::mix(std::uint64_t hash, double value)
{
    return mix(hash, std::bit_cast<std::uint64_t>(value));
}

std::uint64_t MiniLayers::mix(std::uint64_t hash, const QColor& color)
{
    return mix(hash, std::uint64_t(color.rgba64()));
}

std::uint64_t MiniLayers::mix(std::uint64_t hash, const QString& text)
{
    hash = mix(hash, std::uint64_t(text.size()));
    for (const QChar c : text)
        hash = mix(hash, std::uint64_t(c.unicode()));
    return hash;
}

QRegion MiniLayers::tileArea(QSizeF size, qreal ratio, const std::function<bool(int index)>& picks)
{
    if (!(size.width() > 0) || !(size.height() > 0) || !(ratio > 0))
        return {};
    Frame picked(Pass::survey, 0);
    for (int r = 0; r < Frame::rows; ++r)
        for (int c = 0; c < Frame::columns; ++c)
            if (picks(r * Frame::columns + c))
                picked.moves(QRectF(c * Frame::tile + 1, r * Frame::tile + 1, 1, 1));
    const QTransform logicalToDevice = QTransform::fromScale(ratio, ratio);
    const QTransform unitToDevice = QTransform::fromScale(size.width() / 320, size.height() / 180) * logicalToDevice;
    return logicalArea(picked, unitToDevice, logicalToDevice, size);
}

QRect MiniLayers::tileRect(QSizeF size, qreal ratio, int index)
{
    if (!(size.width() > 0) || !(size.height() > 0) || !(ratio > 0) || index < 0 || index >= Frame::tiles)
        return {};
    const int r = index / Frame::columns;
    const int c = index % Frame::columns;
    const QRectF units(c * Frame::tile, r * Frame::tile, Frame::tile, std::min(Frame::tile, 180 - r * Frame::tile));
    const QRectF device = QTransform::fromScale(size.width() / 320 * ratio, size.height() / 180 * ratio).mapRect(units);
    const QRect canvas(0, 0, int(std::ceil(size.width())), int(std::ceil(size.height())));
    return outward(
               QRectF(device.left() / ratio, device.top() / ratio, device.width() / ratio, device.height() / ratio), 1)
        & canvas;
}

MiniLayers::Change MiniLayers::survey(QSizeF size, qreal ratio, const std::function<void(QPainter&)>& draw)
{
    if (!(size.width() > 0) || !(size.height() > 0) || !(ratio > 0))
        return {};
    // The survey draws nothing; the painter only carries the transforms the shapes are measured with.
    static thread_local QImage scratch = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.fill(Qt::black);
        return image;
    }();
    scratch.setDevicePixelRatio(ratio);
    QPainter painter(&scratch);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QTransform logicalToDevice = painter.deviceTransform();
    painter.scale(size.width() / 320, size.height() / 180);
    const QTransform scale = painter.worldTransform();
    Frame frame(Pass::survey, reachOf(scale));
    {
        const Scope scope(frame);
        draw(painter);
    }
    frame.closeGaps(closeGap);
    const QRegion area = logicalArea(frame, painter.deviceTransform(), logicalToDevice, size);
    return Change { frame.key(), area, frame };
}

void MiniLayers::paint(
    QPainter& painter, QSizeF size, const std::function<void(QPainter&)>& draw, const Change* surveyed)
{
    const QTransform scale = painter.worldTransform();
    const QTransform unitToDevice = painter.deviceTransform();
    painter.save();
    painter.setWorldTransform(QTransform());
    const QTransform logicalToDevice = painter.deviceTransform();
    const bool lands = LayerCache::landsOnPixels(painter, size) && scale.type() <= QTransform::TxScale
        && scale.dx() == 0 && scale.dy() == 0 && scale.m11() > 0 && scale.m22() > 0;
    painter.restore();
    if (!lands) {
        draw(painter);
        return;
    }

    const double reach = reachOf(scale);
    Frame survey(Pass::survey, reach);
    if (surveyed && surveyed->frame && surveyed->frame->reach() == reach) {
        survey = *surveyed->frame;
    } else {
        {
            const Scope scope(survey);
            draw(painter);
        }
        // Each rectangle of the clip costs every shape drawn in it more than the few tiles between two runs do.
        survey.closeGaps(closeGap);
    }
    m_changes = survey.key() != m_lastKey ? m_changes + 1 : 0;
    m_lastKey = survey.key();

    const QRect canvas(0, 0, int(std::ceil(size.width())), int(std::ceil(size.height())));
    const QRegion area = logicalArea(survey, unitToDevice, logicalToDevice, size);
    // A content that changes from frame to frame would be painted into the layer every frame, on top of the frame.
    if (m_changes > 1 || double(areaOf(area)) > mostMovingShare * double(canvas.width()) * double(canvas.height())) {
        draw(painter);
        return;
    }

    painter.save();
    painter.setWorldTransform(QTransform());
    m_layer.draw(painter, size, qint64(survey.key()), [&draw, &scale](QPainter& layer) {
        layer.setWorldTransform(scale);
        Frame frame(Pass::layer, 0);
        const Scope scope(frame);
        draw(layer);
    });
    if (!area.isEmpty()) {
        painter.setClipRegion(area);
        painter.setWorldTransform(scale);
        Frame frame(Pass::moving, reach);
        frame.setArea(survey);
        const Scope scope(frame);
        draw(painter);
    }
    painter.restore();
    ++m_layeredFrames;
}
