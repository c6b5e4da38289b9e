// The frame step, catalog record, palette and pixel drawing shared by every mini-game.
#include "MiniGames/MiniGameCore.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

void MiniGameDefinition::step(MiniState& state, double delta, const MiniInput& input) const
{
    if (state.finished)
        return;
    if (!std::isfinite(delta) || delta <= 0)
        return;
    // A late frame loses the rest of its time instead of jumping the game forward.
    const double dt = std::min(delta, miniMaxStep);
    state.elapsed += dt;
    if (update)
        update(state, dt, input);
    if (state.score < 0)
        state.score = 0;
    if (state.duration <= state.elapsed || state.lives <= 0)
        state.finished = true;
}

PimloxGame MiniGameDefinition::metadata() const
{
    return PimloxGame { id, title, id + "-cover", unlockScore, ArcadeGame::mini, tagline, instructions };
}

const QColor& MiniPalette::ink()
{
    static const QColor color = QColor::fromRgbF(0.025f, 0.035f, 0.075f);
    return color;
}

const QColor& MiniPalette::navy()
{
    static const QColor color = QColor::fromRgbF(0.055f, 0.09f, 0.19f);
    return color;
}

const QColor& MiniPalette::yellow()
{
    static const QColor color = QColor::fromRgbF(1.0f, 0.89f, 0.02f);
    return color;
}

const QColor& MiniPalette::red()
{
    static const QColor color = QColor::fromRgbF(0.96f, 0.07f, 0.19f);
    return color;
}

const QColor& MiniPalette::cyan()
{
    static const QColor color = QColor::fromRgbF(0.02f, 0.8f, 0.95f);
    return color;
}

const QColor& MiniPalette::green()
{
    static const QColor color = QColor::fromRgbF(0.2f, 0.82f, 0.4f);
    return color;
}

const QColor& MiniPalette::purple()
{
    static const QColor color = QColor::fromRgbF(0.61f, 0.4f, 0.95f);
    return color;
}

const QColor& MiniPalette::orange()
{
    static const QColor color = QColor::fromRgbF(1.0f, 0.48f, 0.1f);
    return color;
}

const QColor& MiniPalette::white()
{
    static const QColor color = QColor::fromRgbF(0.94f, 0.96f, 1.0f);
    return color;
}

namespace {

// A size rounded up; negative or not a number becomes 0.
double wholeSize(double size)
{
    const double up = std::ceil(size);
    return up > 0 ? up : 0;
}

// Every shape fills aliased with the painter's transform (the canvas scales playfield units to the view), so that
// whole-unit shapes that share an edge meet on one device pixel at any view size. Fills are cut to a margin around
// the playfield: nothing beyond it can be seen, and extreme values never reach the rasterizer.
class WholeUnitFill
{
public:
    explicit WholeUnitFill(QPainter& painter)
        : m_painter(painter)
    {
        m_painter.save();
        m_painter.setRenderHint(QPainter::Antialiasing, false);
    }
    ~WholeUnitFill() { m_painter.restore(); }
    WholeUnitFill(const WholeUnitFill&) = delete;
    WholeUnitFill& operator=(const WholeUnitFill&) = delete;

    void fill(const QRectF& rect, const QColor& color)
    {
        if (!std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !(rect.width() > 0) || !(rect.height() > 0))
            return;
        const double left = std::max(rect.x(), -margin);
        const double top = std::max(rect.y(), -margin);
        const double right = std::min(rect.x() + rect.width(), 320 + margin);
        const double bottom = std::min(rect.y() + rect.height(), 180 + margin);
        if (!(right > left) || !(bottom > top))
            return;
        m_painter.fillRect(QRectF(left, top, right - left, bottom - top), color);
    }

private:
    static constexpr double margin = 32;
    QPainter& m_painter;
};

} // namespace

MiniDraw::Star MiniDraw::star(int index, double time)
{
    // A time that is not finite would put every star nowhere; the field then stands still at its start.
    const double t = std::isfinite(time) ? time : 0.0;
    const int i = index;
    const double x = double((19 + 73 * i) % 320);
    const double speed = 3.0 * double(i % 3 + 1);
    const double y = std::floor(std::fmod(speed * t + double((13 + 47 * i) % 180), 180.0));
    const double width = (i % 11 == 0) ? 2.0 : 1.0;
    return Star { QRectF(x, y, width, 1.0), (i % 3 == 0) ? 0.8 : 0.35 };
}

void MiniDraw::stars(QPainter& context, double time, const QColor& color)
{
    WholeUnitFill painter(context);
    for (int i = 0; i < starCount; ++i) {
        const Star s = star(i, time);
        painter.fill(s.rect, withOpacity(color, s.opacity));
    }
}

std::array<QRectF, 4> MiniDraw::frameBars(const QRectF& rect, double width)
{
    const double t = wholeSize(width);
    const double w = wholeSize(rect.width());
    const double h = wholeSize(rect.height());
    const double minX = rect.x();
    const double minY = rect.y();
    const double maxX = rect.x() + rect.width();
    const double maxY = rect.y() + rect.height();
    return { QRectF(std::floor(minX), std::floor(minY), w, t), QRectF(std::floor(minX), std::floor(maxY - width), w, t),
        QRectF(std::floor(minX), std::floor(minY), t, h), QRectF(std::floor(maxX - width), std::floor(minY), t, h) };
}

void MiniDraw::frame(QPainter& context, const QRectF& rect, const QColor& color, double width)
{
    WholeUnitFill painter(context);
    for (const QRectF& bar : frameBars(rect, width))
        painter.fill(bar, color);
}

QRectF MiniDraw::pixelRect(double x, double y, double w, double h)
{
    return QRectF(std::floor(x), std::floor(y), wholeSize(w), wholeSize(h));
}

void MiniDraw::fill(QPainter& context, double x, double y, double w, double h, const QColor& color)
{
    WholeUnitFill painter(context);
    painter.fill(pixelRect(x, y, w, h), color);
}

void MiniDraw::disc(QPainter& context, double cx, double cy, int radius, const QColor& color)
{
    // Far larger than the playfield; keeps the row loop and R^2 bounded.
    const int r = std::min(radius, 1024);
    WholeUnitFill painter(context);
    for (int dy = -r; dy <= r; ++dy) {
        const double half = std::floor(std::sqrt(double(std::max(r * r - dy * dy, 0))));
        painter.fill(pixelRect(cx - half, cy + dy, 2 * half + 1, 1), color);
    }
}

void MiniDraw::blockLine(
    QPainter& context, double ax, double ay, double bx, double by, double size, const QColor& color)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double longest = std::max(std::fabs(dx), std::fabs(dy));
    int n = 1;
    if (std::isfinite(longest))
        n = int(std::clamp(std::trunc(longest), 1.0, 4096.0));
    WholeUnitFill painter(context);
    for (int k = 0; k <= n; ++k) {
        const double f = double(k) / double(n);
        painter.fill(pixelRect(ax + dx * f, ay + dy * f, size, size), color);
    }
}

QColor MiniDraw::withOpacity(const QColor& color, double opacity)
{
    QColor result = color;
    const double a = std::clamp(std::isnan(opacity) ? 0.0 : opacity, 0.0, 1.0);
    result.setAlphaF(float(color.alphaF() * a));
    return result;
}
