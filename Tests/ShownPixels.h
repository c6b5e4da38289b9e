// What a shown window holds on screen of a widget, and the regions the widget was asked to paint: for tests of
// screens that repaint only part of themselves.
#pragma once

#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

#include <cmath>
#include <cstdint>
#include <vector>

namespace testsupport {

// The regions a widget is asked to paint, one per paint.
class PaintRegions final : public QObject
{
public:
    PaintRegions() = default;
    explicit PaintRegions(QWidget* widget) { widget->installEventFilter(this); }
    std::vector<QRegion> regions;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return QObject::eventFilter(watched, event);
    }
};

inline std::int64_t pixelsOf(const QRegion& region)
{
    std::int64_t pixels = 0;
    for (const QRect& rect : region)
        pixels += std::int64_t(rect.width()) * rect.height();
    return pixels;
}

// What the window's backing store holds of `widget`: the pixels on screen, not a fresh paint. Taken from the device
// pixel that holds the widget's origin, which at a fractional ratio may lie part way in.
inline QImage shownPixels(const QWidget& widget)
{
    QBackingStore* store = widget.window()->backingStore();
    if (!store || !store->paintDevice() || store->paintDevice()->devType() != QInternal::Image)
        return QImage();
    const QImage& pixels = *static_cast<QImage*>(store->paintDevice());
    const qreal ratio = pixels.devicePixelRatio();
    const QPoint at = widget.mapTo(widget.window(), QPoint(0, 0));
    QImage part = pixels.copy(QRect(QPoint(int(std::floor(at.x() * ratio)), int(std::floor(at.y() * ratio))),
        QSize(int(std::lround(widget.width() * ratio)), int(std::lround(widget.height() * ratio)))));
    part.setDevicePixelRatio(1);
    return part.convertToFormat(QImage::Format_RGB32);
}

} // namespace testsupport
