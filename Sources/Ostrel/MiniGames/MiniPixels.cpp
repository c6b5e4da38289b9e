// Pixel-art drawing of one mini-game frame, bounded against extreme restored values.
#include "MiniGames/MiniPixels.h"

#include "Common/RulesMath.h"
#include "MiniGames/MiniGameCore.h"
#include "MiniGames/MiniLayers.h"
#include "Shell/Fonts.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

// Scaled labels are laid out at this many times their size and drawn scaled back, so that fractional sizes (6.5)
// work on every paint device and advances are not rounded to whole device pixels of the small size.
constexpr double textOversample = 8;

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

// A size rounded up; negative or not a number becomes 0.
double wholeSize(double size)
{
    const double up = std::ceil(size);
    return up > 0 ? up : 0;
}

thread_local MiniPixels::WorkObserver workObserver = nullptr;

void noteWork()
{
    if (workObserver)
        workObserver();
}

} // namespace

void MiniPixels::setWorkObserver(WorkObserver observer)
{
    workObserver = observer;
}

MiniPixels::MiniPixels(QPainter& painter)
    : m_painter(painter)
{
    m_painter.save();
    // Whole-unit rectangles are filled aliased: at a view size that is not a whole multiple of the playfield,
    // antialiased edges of neighbouring rows would each let the layer below show through as a faint seam, and
    // each fill would go through the coverage rasterizer. Aliased, a shared edge lands on one device pixel and a
    // fill is a plain span fill. The polygon and the labels stay antialiased.
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The raster engine hands a blended fill of more than about 96 device rows to its thread pool in pieces, and
    // waking the pool for every such fill costs far more than the fill itself. Blended fills are made in bands of
    // whole units below that height instead; bands meet on shared, whole-unit edges, so the picture is the same.
    const double rowsPerUnit = std::fabs(m_painter.deviceTransform().m22());
    m_bandRows
        = std::isfinite(rowsPerUnit) && rowsPerUnit > 0 ? std::max(1.0, std::floor(80 / rowsPerUnit)) : maxY - minY;
}

MiniPixels::~MiniPixels()
{
    m_painter.restore();
}

void MiniPixels::fill(double x, double y, double w, double h, const QColor& color)
{
    noteWork();
    if (!std::isfinite(x) || !std::isfinite(y) || color.alpha() == 0)
        return;
    double left = std::floor(x);
    double top = std::floor(y);
    double right = left + wholeSize(w);
    double bottom = top + wholeSize(h);
    // Cut to whole units beyond the visible playfield, so the snapped edges stay where they were.
    left = std::max(left, minX);
    top = std::max(top, minY);
    right = std::min(right, maxX);
    bottom = std::min(bottom, maxY);
    if (!(right > left) || !(bottom > top))
        return;
    if (MiniLayers::Frame::current()) {
        // The edges are whole units within the margin here, so each fits in 16 bits and the four make one value.
        const auto edge = [](double unit, int shift) { return std::uint64_t(unit - minX) << shift; };
        const std::uint64_t edges = edge(left, 0) | edge(top, 16) | edge(right, 32) | edge(bottom, 48);
        const std::uint64_t shape = MiniLayers::mix(MiniLayers::mix(std::uint64_t(1), edges), color);
        const QRect cover = color.alpha() == 255
            ? QRect(QPoint(int(left), int(top)), QPoint(int(right) - 1, int(bottom) - 1))
            : QRect();
        if (!admit(QRectF(left, top, right - left, bottom - top), shape, cover))
            return;
    }
    if (color.alpha() == 255) {
        m_painter.fillRect(QRectF(left, top, right - left, bottom - top), color);
        return;
    }
    for (double band = top; band < bottom; band += m_bandRows)
        m_painter.fillRect(QRectF(left, band, right - left, std::min(m_bandRows, bottom - band)), color);
}

void MiniPixels::disc(double cx, double cy, double radius, const QColor& color)
{
    if (!std::isfinite(cx) || !std::isfinite(cy))
        return;
    const int r = std::clamp(rules::toInt(radius), 1, mostRadius);
    // Only the rows that can be seen; the others would be cut away whole.
    const int first = int(std::clamp(std::floor(minY - cy) - 1, -double(r), double(r) + 1));
    const int last = int(std::clamp(std::ceil(maxY - cy) + 1, -double(r) - 1, double(r)));
    for (int dy = first; dy <= last; ++dy) {
        const double half = std::floor(std::sqrt(double(std::max(r * r - dy * dy, 0))));
        fill(cx - half, cy + dy, 2 * half + 1, 1, color);
    }
}

void MiniPixels::blockLine(double ax, double ay, double bx, double by, double size, const QColor& color)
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

void MiniPixels::pixelMap(
    double left, double top, std::span<const std::string_view> rows, std::span<const Ink> legend, double cell)
{
    if (!std::isfinite(left) || !std::isfinite(top))
        return;
    const auto colourOf = [&legend](char key) -> const QColor* {
        for (const Ink& ink : legend)
            if (ink.key == key)
                return &ink.color;
        return nullptr;
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string_view row = rows[r];
        std::size_t c = 0;
        while (c < row.size()) {
            // A run of one character is one rectangle: the same cells, without seams between them.
            std::size_t end = c + 1;
            while (end < row.size() && row[end] == row[c])
                ++end;
            if (const QColor* colour = colourOf(row[c]))
                fill(left + double(c) * cell, top + double(r) * cell, double(end - c) * cell, cell, *colour);
            c = end;
        }
    }
}

void MiniPixels::frame(double x, double y, double w, double h, const QColor& color, double width)
{
    for (const QRectF& bar : MiniDraw::frameBars(QRectF(x, y, w, h), width))
        fill(bar.x(), bar.y(), bar.width(), bar.height(), color);
}

void MiniPixels::polygon(std::initializer_list<QPointF> corners, const QColor& color)
{
    noteWork();
    for (const QPointF& p : corners)
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return;
    if (MiniLayers::Frame::current()) {
        std::uint64_t shape = MiniLayers::mix(std::uint64_t(2), color);
        QRectF box;
        for (const QPointF& p : corners) {
            shape = MiniLayers::mix(MiniLayers::mix(shape, p.x()), p.y());
            box = box.united(QRectF(p, QSizeF(0.001, 0.001)));
        }
        if (!admit(box.adjusted(-1, -1, 1, 1), shape))
            return;
    }
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addPolygon(QPolygonF(QList<QPointF>(corners)));
    path.closeSubpath();
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.fillPath(path, color);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
}

bool MiniPixels::admit(const QRectF& box, std::uint64_t shape, const QRect& opaqueCover)
{
    MiniLayers::Frame* frame = MiniLayers::Frame::current();
    // Nothing beyond the margin can be seen; an extreme or non-finite box stands for the whole margin.
    const QRectF margin(minX, minY, maxX - minX, maxY - minY);
    const bool finite = std::isfinite(box.left()) && std::isfinite(box.top()) && std::isfinite(box.right())
        && std::isfinite(box.bottom());
    const QRectF seen = finite ? box.intersected(margin) : margin;
    switch (frame->pass()) {
    case MiniLayers::Pass::survey:
        if (m_moving)
            frame->moves(seen, shape);
        else
            frame->stays(shape, opaqueCover);
        return false;
    case MiniLayers::Pass::layer:
        return !m_moving;
    case MiniLayers::Pass::moving:
        return !seen.isEmpty() && frame->reaches(seen);
    }
    return true;
}

QRectF MiniPixels::labelBox(double x, double y, double size, const QString& text, Anchor anchor)
{
    // Marks stack on their base and other scripts may fall back to any face: such a label may reach anywhere.
    for (const QChar c : text)
        if (c.unicode() > 0x2fff || (c.unicode() >= 0x0300 && c.unicode() < 0x0370) || c.isMark() || c.isSurrogate())
            return QRectF(minX, minY, maxX - minX, maxY - minY);
    // Monospaced advances are about 0.6 of the size; 1.2 leaves room for any other face, and a size's margin all
    // round for antialiased edges and accents.
    const double width = 1.2 * size * double(text.size());
    double left = x;
    if (anchor == Anchor::top)
        left = x - width / 2;
    else if (anchor == Anchor::topTrailing)
        left = x - width;
    return QRectF(left - size, y - size, width + 2 * size, 3 * size);
}

QFont MiniPixels::labelFont(int size)
{
    QFont font;
    font.setFamilies({ QStringLiteral("JetBrains Mono"), QStringLiteral("DejaVu Sans Mono") });
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setWeight(QFont::Black);
    font.setPixelSize(std::max(size, 1));
    // Unhinted outlines scale with the canvas, so a label keeps its proportions at every size.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

void MiniPixels::text(const QString& text, double x, double y, int size, const QColor& color, Anchor anchor)
{
    noteWork();
    if (!std::isfinite(x) || !std::isfinite(y) || text.isEmpty())
        return;
    // The labels use a handful of sizes; each face is made once.
    static const std::array<QFont, 17> fonts = [] {
        std::array<QFont, 17> made;
        for (int s = 0; s < int(made.size()); ++s)
            made[std::size_t(s)] = labelFont(s);
        return made;
    }();
    if (MiniLayers::Frame::current()) {
        std::uint64_t shape = MiniLayers::mix(MiniLayers::mix(MiniLayers::mix(std::uint64_t(3), text), x), y);
        shape = MiniLayers::mix(
            MiniLayers::mix(MiniLayers::mix(shape, std::uint64_t(size)), color), std::uint64_t(anchor));
        if (!admit(labelBox(x, y, std::max(size, 1), text, anchor), shape))
            return;
    }
    const QFont font = size >= 0 && size < int(fonts.size()) ? fonts[std::size_t(size)] : labelFont(size);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    double left = x;
    if (anchor == Anchor::top)
        left = x - width / 2;
    else if (anchor == Anchor::topTrailing)
        left = x - width;
    m_painter.setFont(font);
    m_painter.setPen(color);
    // Large labels are drawn as outlines, which follow the painter's antialiasing.
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.drawText(QPointF(left, y + metrics.ascent()), text);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
}

QFont MiniPixels::scaledLabelFont(double size)
{
    QFont font = Fonts::mono(size);
    // JetBrains Mono's heaviest face (extra bold) stands in for the black weight.
    font.setWeight(QFont::Black);
    return font;
}

void MiniPixels::scaledText(const QString& text, double size, const QColor& color, double x, double y, Anchor anchor)
{
    noteWork();
    if (!std::isfinite(x) || !std::isfinite(y) || !(size > 0) || text.isEmpty())
        return;
    // Fonts exist only with a GUI application; without one (a bare rules tool) the shapes still draw.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (MiniLayers::Frame::current()) {
        std::uint64_t shape = MiniLayers::mix(MiniLayers::mix(MiniLayers::mix(std::uint64_t(4), text), x), y);
        shape = MiniLayers::mix(MiniLayers::mix(MiniLayers::mix(shape, size), color), std::uint64_t(anchor));
        if (!admit(labelBox(x, y, size, text, anchor), shape))
            return;
    }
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
    const QFont font = scaledLabelFont(std::round(size * textOversample));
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

int MiniPixels::characterCount(const std::string& text)
{
    const QString string = QString::fromStdString(text);
    return int(std::min<std::size_t>(characterBoundaries(string).size() - 1, std::size_t(1) << 30));
}

QString MiniPixels::number(std::int64_t value, const char* format)
{
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<long long>(value));
    return QString::fromLatin1(text);
}

std::int64_t MiniPixels::whole(double value)
{
    return rules::toInt64(value);
}

bool MiniPixels::evenWhole(double value)
{
    return whole(value) % 2 == 0;
}
