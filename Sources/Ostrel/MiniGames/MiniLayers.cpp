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

// The smallest whole-pixel rectangle holding `rect`, grown by `margin` pixels on every side.
QRect outward(const QRectF& rect, int margin)
{
    const int left = int(std::floor(rect.left())) - margin;
    const int top = int(std::floor(rect.top())) - margin;
    const int right = int(std::ceil(rect.right())) + margin;
    const int bottom = int(std::ceil(rect.bottom())) + margin;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

std::int64_t areaOf(const QRegion& region)
{
    std::int64_t area = 0;
    for (const QRect& rect : region)
        area += std::int64_t(rect.width()) * rect.height();
    return area;
}

} // namespace

void MiniLayers::Frame::stays(std::uint64_t shape, const QRect& opaqueCover)
{
    m_key = mix(m_key, shape);
    if (!opaqueCover.isEmpty() && !m_moving.isEmpty())
        m_moving -= opaqueCover;
}

void MiniLayers::Frame::moves(const QRectF& box)
{
    if (!box.isEmpty())
        m_moving += outward(box, 1);
}

bool MiniLayers::Frame::reaches(const QRectF& box, const QTransform& toDevice) const
{
    return m_deviceArea.intersects(outward(toDevice.mapRect(box), 2));
}

MiniLayers::Frame* MiniLayers::Frame::current()
{
    return currentFrame;
}

MiniLayers::Scope::Scope(Frame& frame)
    : m_previous(currentFrame)
{
    currentFrame = &frame;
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

void MiniLayers::paint(QPainter& painter, QSizeF size, const std::function<void(QPainter&)>& draw)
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

    Frame survey(Pass::survey);
    {
        const Scope scope(survey);
        draw(painter);
    }
    m_changes = survey.key() != m_lastKey ? m_changes + 1 : 0;
    m_lastKey = survey.key();

    // The moving area in logical pixels, which whole device pixels bound at the densities a layer is copied at.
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
    area &= canvas;
    // A content that changes from frame to frame would be painted into the layer every frame, on top of the frame.
    if (m_changes > 1 || double(areaOf(area)) > mostMovingShare * double(canvas.width()) * double(canvas.height())) {
        draw(painter);
        return;
    }

    painter.save();
    painter.setWorldTransform(QTransform());
    if (!area.isEmpty())
        painter.setClipRegion(QRegion(canvas).subtracted(area));
    m_layer.draw(painter, size, qint64(survey.key()), [&draw, &scale](QPainter& layer) {
        layer.setWorldTransform(scale);
        Frame frame(Pass::layer);
        const Scope scope(frame);
        draw(layer);
    });
    if (!area.isEmpty()) {
        QRegion deviceArea;
        for (const QRect& rect : area)
            deviceArea += outward(logicalToDevice.mapRect(QRectF(rect)), 0);
        painter.setClipRegion(area);
        painter.setWorldTransform(scale);
        Frame frame(Pass::moving);
        frame.setDeviceArea(deviceArea);
        const Scope scope(frame);
        draw(painter);
    }
    painter.restore();
    ++m_layeredFrames;
}
