// The console home's chunky pixel-art start button: stepped slabs, a stepped play triangle and its
// title spelled in a 5 × 7 bitmap font.
#include "Console/PimloxPlayButton.h"

#include "Console/PimloxDevicePhase.h"
#include "Console/PimloxStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <optional>

// Builds the button's picture from vector paths and decides how it reaches the screen. paintLabel
// stacks the stepped slabs, the triangle and the word in a fixed 320 × 140 frame; paintEvent calls
// it directly while pressed, through a temporary picture when disabled, and through a kept picture
// at rest where the painter's place allows one. The title is upper-cased, then spelled in bitmap
// cells if layout finds each letter, or drawn as ordinary text if not. Clicks are tested against
// the same stepped outline that is painted.
int PimloxSteppedShape::step(const QRectF& rect)
{
    // For the full 320 × 140 frame this is min(8, 7.78), so 7 points a step and 28 points a
    // corner.
    const double s = std::floor(std::min(rect.width() / 40.0, rect.height() / 18.0));
    // The cap at a million comes before the cast because converting a double too large for int is
    // undefined; a size that is not finite falls back to 1.
    return std::max(1, static_cast<int>(std::isfinite(s) ? std::min(s, 1.0e6) : 1.0));
}

QPainterPath PimloxSteppedShape::path(const QRectF& rect)
{
    const double s = step(rect);
    const double x0 = rect.left();
    const double x1 = rect.right();
    const double y0 = rect.top();
    const double y1 = rect.bottom();
    const double c = 4 * s;
    // Clockwise from the top left, with only horizontal and vertical edges. A rectangle on whole
    // points therefore keeps its whole outline on whole points, since s is a whole number.
    QPolygonF points {
        { x0 + c, y0 },
        { x1 - c, y0 },
        { x1 - 4 * s, y0 + s },
        { x1 - 3 * s, y0 + s },
        { x1 - 3 * s, y0 + 2 * s },
        { x1 - 2 * s, y0 + 2 * s },
        { x1 - 2 * s, y0 + 3 * s },
        { x1 - s, y0 + 3 * s },
        { x1 - s, y0 + 4 * s },
        { x1, y0 + 4 * s },
        { x1, y1 - c },
        { x1 - s, y1 - 4 * s },
        { x1 - s, y1 - 3 * s },
        { x1 - 2 * s, y1 - 3 * s },
        { x1 - 2 * s, y1 - 2 * s },
        { x1 - 3 * s, y1 - 2 * s },
        { x1 - 3 * s, y1 - s },
        { x1 - 4 * s, y1 - s },
        { x1 - 4 * s, y1 },
        { x0 + c, y1 },
        { x0 + 4 * s, y1 - s },
        { x0 + 3 * s, y1 - s },
        { x0 + 3 * s, y1 - 2 * s },
        { x0 + 2 * s, y1 - 2 * s },
        { x0 + 2 * s, y1 - 3 * s },
        { x0 + s, y1 - 3 * s },
        { x0 + s, y1 - 4 * s },
        { x0, y1 - 4 * s },
        { x0, y0 + c },
        { x0 + s, y0 + 4 * s },
        { x0 + s, y0 + 3 * s },
        { x0 + 2 * s, y0 + 3 * s },
        { x0 + 2 * s, y0 + 2 * s },
        { x0 + 3 * s, y0 + 2 * s },
        { x0 + 3 * s, y0 + s },
        { x0 + 4 * s, y0 + s },
    };
    QPainterPath path;
    path.addPolygon(points);
    // addPolygon leaves the outline open; closing it gives the stroked slabs a proper join at the
    // starting corner too.
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    return path;
}

// Walks down the stepped right side band by band, then returns along the straight left edge. In a
// box 38.5 wide a seventh is 5.5, so the bands grow from 5.5 to 13.75 and reach the full 38.5 in
// the fifth.
QPainterPath PimloxPixelTriangle::path(const QRectF& rect)
{
    const double u = rect.width() / 7.0;
    const double v = rect.height() / 9.0;
    const double x0 = rect.left();
    const double y0 = rect.top();
    QPainterPath path;
    path.moveTo(x0, y0);
    path.lineTo(x0 + u * widths[0], y0);
    for (std::size_t i = 0; i < widths.size(); ++i) {
        path.lineTo(x0 + u * widths[i], y0 + v * static_cast<double>(i + 1));
        // The horizontal move to the next band's width; the last band has none after it.
        if (i + 1 < widths.size())
            path.lineTo(x0 + u * widths[i + 1], y0 + v * static_cast<double>(i + 1));
    }
    path.lineTo(x0, rect.bottom());
    path.closeSubpath();
    return path;
}

const std::map<QChar, PimloxPixelWord::Glyph>& PimloxPixelWord::letters()
{
    // Built once, on the first call. The keys are capitals only, so a lower-case title would miss
    // the table. Each glyph has seven rows of five characters, the size that cells() indexes
    // without checking.
    static const std::map<QChar, Glyph> table {
        { QChar('A'), { "01110", "11111", "11011", "11011", "11111", "11011", "11011" } },
        { QChar('C'), { "01111", "11111", "11000", "11000", "11000", "11111", "01111" } },
        { QChar('E'), { "11111", "11111", "11000", "11110", "11000", "11111", "11111" } },
        { QChar('I'), { "11111", "11111", "01110", "01110", "01110", "11111", "11111" } },
        { QChar('L'), { "11000", "11000", "11000", "11000", "11000", "11111", "11111" } },
        { QChar('N'), { "11001", "11101", "11101", "11111", "11011", "11011", "11001" } },
        { QChar('O'), { "01110", "11111", "11011", "11011", "11011", "11111", "01110" } },
        { QChar('P'), { "11110", "11111", "11011", "11111", "11110", "11000", "11000" } },
        { QChar('T'), { "11111", "11111", "01110", "01110", "01110", "01110", "01110" } },
        { QChar('U'), { "11011", "11011", "11011", "11011", "11011", "11111", "01110" } },
        { QChar('Y'), { "11011", "11011", "11011", "01110", "01110", "01110", "01110" } },
    };
    return table;
}

std::optional<PimloxPixelWord::Layout> PimloxPixelWord::layout(const QString& text, QSizeF frame)
{
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text)
        if (!letters().count(c))
            return std::nullopt;
    Layout l;
    // Five columns a letter plus a blank one between letters, none after the last: PLAY takes 4 ×
    // 6 - 1 = 23. In its 184 × 62 frame the cell is min(8, 8.86) rounded down to 8, which leaves
    // left 0 and top (62 - 56) / 2 = 3.
    l.columns = 6 * static_cast<int>(text.size()) - 1;
    l.cell = static_cast<int>(std::floor(std::min(frame.width() / l.columns, frame.height() / 7.0)));
    // A frame too small for one point a cell gives 0: the layout still exists, but its cells are
    // empty and no text replaces them.
    l.cell = std::max(l.cell, 0);
    l.left = static_cast<int>(std::trunc((frame.width() - l.cell * l.columns) / 2.0));
    l.top = static_cast<int>(std::trunc((frame.height() - 7.0 * l.cell) / 2.0));
    return l;
}

QPainterPath PimloxPixelWord::cells(const QString& text, const Layout& l)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (qsizetype j = 0; j < text.size(); ++j) {
        // Expects text that layout() accepted; at() throws for a letter outside the table.
        const Glyph& glyph = letters().at(text[j]);
        for (int r = 0; r < 7; ++r)
            for (int p = 0; p < 5; ++p)
                if (glyph[static_cast<std::size_t>(r)][p] == '1')
                    path.addRect(l.left + l.cell * (6 * static_cast<int>(j) + p), l.top + l.cell * r, l.cell, l.cell);
    }
    return path;
}

void PimloxPixelWord::paint(QPainter& painter, const QRectF& frame, const QString& text)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shadow is the same path moved down 4 points and must be filled first, so that the word
    // covers it.
    if (const auto l = layout(text, frame.size())) {
        const QPainterPath word = cells(text, *l).translated(frame.topLeft());
        painter.fillPath(word.translated(0, 4), QColor::fromRgbF(0, 0, 0, 0.5));
        painter.fillPath(word, PimloxStyle::yellow());
    } else {
        // Letters outside the table: the title as text, shrinking to 55 % to stay on one line.
        QFont f = PimloxStyle::font(30, PimloxStyle::Weight::black, true);
        const double width = QFontMetricsF(f).horizontalAdvance(text);
        // Text twice as wide as the frame asks for a scale of 0.5, is held at 0.55 and gets
        // floor(16.5) = 16 pixels; it is shrunk no further.
        if (width > frame.width() && width > 0) {
            const double scale = std::max(0.55, frame.width() / width);
            f.setPixelSize(std::max(1, static_cast<int>(std::floor(30 * scale))));
        }
        painter.setFont(f);
        painter.setPen(PimloxStyle::yellow());
        painter.drawText(frame, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
    painter.restore();
}

const QColor& PimloxPlayButton::faceRed()
{
    static const QColor colour = QColor::fromRgbF(0.9f, 0.005f, 0.04f);
    return colour;
}

const QColor& PimloxPlayButton::rimRed()
{
    static const QColor colour = QColor::fromRgbF(1.0f, 0.18f, 0.12f);
    return colour;
}

PimloxPlayButton::PimloxPlayButton(const QString& title, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(title);
    setAccessibleName(title);
    // Neither a click nor the Tab key moves keyboard focus to the button.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Text and accessible name must change together; setText alone would leave the old name for
// assistive tools. The kept picture needs no clearing here, as paintEvent compares its title.
void PimloxPlayButton::setTitle(const QString& title)
{
    setText(title);
    setAccessibleName(title);
    update();
}

// 155 points in height also hold the pressed picture: the shadow's lower edge at 151 shrinks
// towards the centre to 149.38, then drops 4 to 153.38.
QSize PimloxPlayButton::sizeHint() const
{
    // The shadow slab hangs 11 points under the frame and takes no layout room of its own.
    return { buttonWidth, buttonHeight + shadowDrop + pressDrop };
}

namespace {

// Shared by all buttons and never reset, so the paints within a stretch are the difference of two
// readings.
int labelPaints = 0;

} // namespace

int PimloxPlayButton::labelsPainted()
{
    return labelPaints;
}

void PimloxPlayButton::paintLabel(QPainter& painter, const QString& title)
{
    ++labelPaints;
    const QRectF frame(0, 0, buttonWidth, buttonHeight);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Flat caps and mitred joins keep the corners of the steps square; the rim line further down
    // reuses this pen with another colour and width.
    QPen line(Qt::black, 4);
    line.setCapStyle(Qt::FlatCap);
    line.setJoinStyle(Qt::MiterJoin);
    line.setMiterLimit(10);

    // Painted from the back forwards, each slab covering part of the one before. The step is
    // worked out anew for each inset: the face at 306 × 126 still gets 7, the inner line at 296 ×
    // 116 gets 6.
    painter.fillPath(PimloxSteppedShape::path(frame).translated(0, shadowDrop), Qt::black);
    const QPainterPath rim = PimloxSteppedShape::path(frame);
    painter.fillPath(rim, PimloxStyle::yellow());
    painter.strokePath(rim, line);
    painter.fillPath(PimloxSteppedShape::path(frame.adjusted(7, 7, -7, -7)), faceRed());
    line.setColor(rimRed());
    line.setWidthF(3);
    painter.strokePath(PimloxSteppedShape::path(frame.adjusted(12, 12, -12, -12)), line);

    const QString word = title.toUpper();
    const bool play = word == QStringLiteral("PLAY");
    const double spacing = play ? 20 : 12;
    const QSizeF triangle(48.5, 65);
    // 184 is exactly PLAY's 23 columns at 8 points. Other titles get a wider frame and a smaller
    // gap: CONTINUE needs 47 columns, so 202 / 47 gives cells of 4.
    const QSizeF wordFrame(play ? 184 : 202, 62);
    const double contentWidth = triangle.width() + spacing + wordFrame.width();
    // Triangle, gap and word are centred as one group: for PLAY 48.5 + 20 + 184 = 252.5, which
    // starts at 33.75.
    const double left = (buttonWidth - contentWidth) / 2;
    const double middle = buttonHeight / 2.0 - 1;
    const QRectF triangleBox(left, middle - triangle.height() / 2, triangle.width(), triangle.height());
    painter.fillPath(PimloxPixelTriangle::path(triangleBox), Qt::black);
    // The 5 point inset leaves the black triangle showing as a border around the yellow one.
    painter.fillPath(PimloxPixelTriangle::path(triangleBox.adjusted(5, 5, -5, -5)), PimloxStyle::yellow());
    const QRectF wordBox(
        left + triangle.width() + spacing, middle - wordFrame.height() / 2, wordFrame.width(), wordFrame.height());
    PimloxPixelWord::paint(painter, wordBox, word);
    painter.restore();
}

void PimloxPlayButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Set on the widget's painter only. The disabled picture is painted at full strength by its
    // own painter and fades once, when it is drawn here.
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    if (isDown()) {
        // Pressed: 98 % about the centre, then 4 points down.
        painter.translate(0, pressDrop);
        painter.translate(buttonWidth / 2.0, buttonHeight / 2.0);
        painter.scale(0.98, 0.98);
        painter.translate(-buttonWidth / 2.0, -buttonHeight / 2.0);
    }
    if (!isEnabled()) {
        // Faded as one picture, so the slabs do not show through each other.
        QImage layer(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, paintLabel can go on working in points while the picture holds
        // device pixels.
        layer.setDevicePixelRatio(devicePixelRatioF());
        // A new QImage has undefined contents, so it is cleared before anything is painted on it.
        layer.fill(Qt::transparent);
        QPainter inner(&layer);
        paintLabel(inner, text());
        inner.end();
        painter.drawImage(QPointF(0, 0), layer);
        return;
    }
    // At rest the label is copied from a picture made for the place it lands on in device pixels,
    // whole or, at a fractional scale, part way into one.
    const std::optional<PimloxDevicePhase> place = isDown() ? std::nullopt : PimloxDevicePhase::of(painter);
    // Empty while pressed, as the shrunken label would not match the kept picture, and also when
    // no place is found for this painter; both cases paint directly below.
    if (place) {
        // Title, place and size together identify the picture; a change in one of them repaints
        // it. Pressing or disabling the button leaves it alone, so it can be used again
        // afterwards.
        if (m_label.isNull() || m_labelTitle != text() || !m_labelPlace.samePicture(*place) || m_labelSize != size()) {
            QImage layer = place->image(size(), QImage::Format_ARGB32_Premultiplied);
            layer.fill(Qt::transparent);
            QPainter inner(&layer);
            place->begin(inner);
            paintLabel(inner, text());
            // The painter must let go of the picture before it is moved away.
            inner.end();
            m_label = PimloxDevicePhase::finished(std::move(layer));
            m_labelTitle = text();
            m_labelPlace = *place;
            m_labelSize = size();
        }
        place->draw(painter, m_label);
        return;
    }
    paintLabel(painter, text());
}

// Only the resting outline counts, even while the label is drawn pressed. The cut corners and the
// shadow strip below do not react: at y = 3 the outline starts at x = 28, so (10, 3) misses.
bool PimloxPlayButton::hitButton(const QPoint& pos) const
{
    return PimloxSteppedShape::path(QRectF(0, 0, buttonWidth, buttonHeight)).contains(QPointF(pos));
}
