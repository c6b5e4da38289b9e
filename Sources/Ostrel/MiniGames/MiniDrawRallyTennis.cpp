// Pixel-art painting for the rally and tennis drawings: whole-unit rectangles, discs, block lines, sprites, labels.
#include "MiniGames/MiniDrawRallyTennis.h"

#include "Common/RulesMath.h"
#include "Shell/Fonts.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QRectF>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Labels are laid out at this many times their size and drawn scaled back, so that fractional sizes (6.5) work
// on every paint device and advances are not rounded to whole device pixels of the small size.
constexpr double textOversample = 8;

double wholeSize(double size)
{
    const double up = std::ceil(size);
    return up > 0 ? up : 0;
}

// The boundaries of the text's grapheme clusters, its start and end included.
std::vector<qsizetype> characterBoundaries(const QString& text)
{
    std::vector<qsizetype> bounds { 0 };
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        bounds.push_back(finder.position());
    if (bounds.back() != text.size())
        bounds.push_back(text.size());
    return bounds;
}

} // namespace

PixelCanvas::PixelCanvas(QPainter& painter)
    : m_painter(painter)
{
    m_painter.save();
    // Whole-unit rectangles are filled aliased: at a view size that is not a whole multiple of the playfield, the
    // antialiased edges of neighbouring rows would let every layer below show through as faint seams (striped
    // asphalt); aliased, shared edges land on the same device pixel. At whole multiples both look the same.
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    m_painter.setPen(Qt::NoPen);
}

PixelCanvas::~PixelCanvas()
{
    m_painter.restore();
}

void PixelCanvas::fill(double x, double y, double w, double h, const QColor& color)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    const double left = std::floor(x);
    const double top = std::floor(y);
    const double width = wholeSize(w);
    const double height = wholeSize(h);
    if (width <= 0 || height <= 0 || color.alpha() == 0)
        return;
    if (left >= maxX || top >= maxY || left + width <= minX || top + height <= minY)
        return;
    // Cut to the margin so a huge (finite) size never reaches the rasterizer; whole units stay whole.
    const double x0 = std::max(left, minX);
    const double y0 = std::max(top, minY);
    const double x1 = std::min(left + width, maxX);
    const double y1 = std::min(top + height, maxY);
    m_painter.fillRect(QRectF(x0, y0, x1 - x0, y1 - y0), color);
}

void PixelCanvas::disc(double cx, double cy, int radius, const QColor& color)
{
    if (!std::isfinite(cx) || !std::isfinite(cy))
        return;
    const int r = std::clamp(radius, 0, mostRadius);
    for (int dy = -r; dy <= r; ++dy) {
        const double half = std::floor(std::sqrt(double(std::max(r * r - dy * dy, 0))));
        fill(cx - half, cy + dy, 2 * half + 1, 1, color);
    }
}

void PixelCanvas::blockLine(double ax, double ay, double bx, double by, double size, const QColor& color)
{
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by))
        return;
    const double dx = bx - ax;
    const double dy = by - ay;
    const double longest = std::max(std::fabs(dx), std::fabs(dy));
    const int n = std::isfinite(longest) ? int(std::clamp(std::trunc(longest), 1.0, double(mostLineSteps))) : 1;
    for (int k = 0; k <= n; ++k) {
        const double f = double(k) / double(n);
        fill(ax + dx * f, ay + dy * f, size, size, color);
    }
}

QFont PixelCanvas::labelFont(double size)
{
    QFont font = Fonts::mono(size);
    // JetBrains Mono's heaviest face (extra bold) stands in for the black weight.
    font.setWeight(QFont::Black);
    return font;
}

void PixelCanvas::text(const QString& text, double size, const QColor& color, double x, double y, Anchor anchor)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !(size > 0) || text.isEmpty())
        return;
    // Fonts exist only with a GUI application; without one (a bare rules tool) the shapes still draw.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QString shown = text;
    if (text.size() > mostTextCharacters) {
        const std::vector<qsizetype> bounds = characterBoundaries(text);
        const qsizetype count = qsizetype(bounds.size()) - 1;
        if (count > mostTextCharacters) {
            const qsizetype first = (count - mostTextCharacters) / 2;
            const qsizetype from = bounds[std::size_t(first)];
            const qsizetype to = bounds[std::size_t(first + mostTextCharacters)];
            shown = text.mid(from, to - from);
        }
    }
    const QFont font = labelFont(std::round(size * textOversample));
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(shown) / textOversample;
    double left = x;
    if (anchor == Anchor::top)
        left = x - width / 2;
    else if (anchor == Anchor::topTrailing)
        left = x - width;
    const double baseline = y + metrics.ascent() / textOversample;

    m_painter.save();
    m_painter.translate(left, baseline);
    m_painter.scale(1 / textOversample, 1 / textOversample);
    m_painter.setFont(font);
    m_painter.setPen(color);
    m_painter.drawText(QPointF(0, 0), shown);
    m_painter.restore();
}

int PixelCanvas::characterCount(const std::string& text)
{
    const QString string = QString::fromStdString(text);
    return int(std::min<std::size_t>(characterBoundaries(string).size() - 1, std::size_t(1) << 30));
}

QString PixelCanvas::number(std::int64_t value, const char* format)
{
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<long long>(value));
    return QString::fromLatin1(text);
}

std::int64_t PixelCanvas::whole(double value)
{
    return rules::toInt64(std::trunc(value));
}
