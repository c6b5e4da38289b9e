// The few small controls of the duck hunt screen: styled buttons that take no focus, a two-way
// segmented picker, a switch, plain keys bound to buttons and the screen's own glyphs.
#include "DuckHunt/DuckControls.h"

#include "Shell/Fonts.h"
#include "Shell/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QShortcut>

namespace duckcontrols {

namespace {

QString rgba(const QColor& c)
{
    // Builds the text form that style sheets take, with alpha from 0 to 1: opaque white becomes
    // rgba(255,255,255,1).
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

} // namespace

// The parent owns the new button through Qt's object tree; with a null parent the caller has to
// delete it.
QPushButton* button(const QString& text, double fontSize, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setFont(Fonts::font(fontSize));
    // Space must never press a focused button on a game screen.
    b->setFocusPolicy(Qt::NoFocus);
    // Of rules that match equally well the later one wins, so pressed must follow hover, and
    // disabled comes last to override both.
    b->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 5px;"
                       " padding: 3px 10px; }"
                       "QPushButton:hover { background: %4; }"
                       "QPushButton:pressed { background: %5; }"
                       "QPushButton:disabled { color: %6; background: %7; }")
            .arg(rgba(Theme::white(0.88)), rgba(Theme::white(0.10)), rgba(Theme::white(0.10)), rgba(Theme::white(0.15)),
                rgba(Theme::white(0.22)), rgba(Theme::white(0.28)), rgba(Theme::white(0.05))));
    return b;
}

QPushButton* prominentButton(const QString& text, const QColor& tint, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setFont(Fonts::font(15, Fonts::Weight::semibold));
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    // There is no pressed rule, so a held button keeps its hover colour. Disabling fades the tint
    // itself, not just the text.
    b->setStyleSheet(QStringLiteral("QPushButton { color: black; background: %1; border: none; border-radius: 8px;"
                                    " padding: 9px 22px; }"
                                    "QPushButton:hover { background: %2; }"
                                    "QPushButton:disabled { color: rgba(0,0,0,0.45); background: %3; }")
                         .arg(rgba(tint), rgba(tint.lighter(110)), rgba(Theme::withOpacity(tint, 0.4))));
    return b;
}

QPushButton* plainButton(const QString& text, const QColor& colour, double fontSize, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setFont(Fonts::font(fontSize));
    b->setFocusPolicy(Qt::NoFocus);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    // The background stays transparent in every state, so hovering shows only as brighter text.
    b->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 2px 0px; }"
                       "QPushButton:hover { color: %2; }")
            .arg(rgba(colour), rgba(colour.lighter(130))));
    return b;
}

SegmentedPicker::SegmentedPicker(const QString& first, const QString& second, double fontSize, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_first = new QPushButton(first, this);
    m_second = new QPushButton(second, this);
    int index = 0;
    for (QPushButton* b : { m_first, m_second }) {
        b->setFont(Fonts::font(fontSize));
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        layout->addWidget(b);
        // The index is captured by value, so the first segment reports 0 and the second 1 although
        // the counter moves on.
        connect(b, &QPushButton::clicked, this, [this, index] {
            // Selected before the signal goes out, so a slot that reads the picker finds the new
            // choice. Clicking the segment already selected emits again.
            setSelected(index);
            emit chosen(index);
        });
        ++index;
    }
    // Without this the segments would keep the platform's look until the first choice.
    restyle();
}

// Changes the look without emitting chosen(), so code can set the picker without triggering its
// own slot.
void SegmentedPicker::setSelected(int index)
{
    // Anything other than 1 selects the first segment, so the value is always 0 or 1.
    m_selected = index == 1 ? 1 : 0;
    restyle();
}

void SegmentedPicker::restyle()
{
    const QString on = QStringLiteral("color: white; background: %1;").arg(rgba(Theme::white(0.24)));
    const QString off
        = QStringLiteral("color: %1; background: %2;").arg(rgba(Theme::white(0.75)), rgba(Theme::white(0.07)));
    // Both arguments go in with one arg() call, which does not search the inserted text for
    // further placeholders.
    m_first->setStyleSheet(QStringLiteral("QPushButton { %1 border: 1px solid %2; border-top-left-radius: 5px;"
                                          " border-bottom-left-radius: 5px; padding: 3px 8px; }")
                               .arg(m_selected == 0 ? on : off, rgba(Theme::white(0.10))));
    // The left border is left out because the first segment's right border already draws the
    // shared edge.
    m_second->setStyleSheet(QStringLiteral("QPushButton { %1 border: 1px solid %2; border-left: none;"
                                           " border-top-right-radius: 5px; border-bottom-right-radius: 5px;"
                                           " padding: 3px 8px; }")
                                .arg(m_selected == 1 ? on : off, rgba(Theme::white(0.10))));
}

Switch::Switch(const QString& label, double fontSize, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(label);
    // Makes the base class flip the checked state on each click and emit toggled(); the painting
    // only reads that state.
    setCheckable(true);
    setFont(Fonts::font(fontSize));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize Switch::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Must agree with paintEvent(): the text, a gap of 6, then the 24-wide track with 2 to spare.
    // A text 50 wide gives 82, and the minimum height of 16 leaves room for the track.
    return { metrics.horizontalAdvance(text()) + 6 + 26, std::max(metrics.height(), 16) };
}

void Switch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    p.setPen(isEnabled() ? Theme::white(0.85) : Theme::white(0.35));
    p.drawText(QRect(0, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    // Centred vertically: at a height of 20 the track starts at 3.
    const QRectF track(textWidth + 6, (height() - 14) / 2.0, 24, 14);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? Theme::lime() : Theme::white(0.2));
    p.drawRoundedRect(track, 7, 7);
    // The knob is 12 wide and keeps a margin of 1. QRectF::right() is left plus width, so 13 is
    // knob and margin together.
    const double knobX = isChecked() ? track.right() - 13 : track.left() + 1;
    p.setBrush(isChecked() ? QColor(Qt::black) : QColor(Qt::white));
    p.drawEllipse(QRectF(knobX, track.top() + 1, 12, 12));
}

void paintChevronLeft(QPainter& painter, const QRectF& box, const QColor& colour)
{
    // The shorter side sets the scale, so the glyph keeps its proportions in a box that is not
    // square.
    const double s = std::min(box.width(), box.height());
    const QPointF c = box.center();
    QPainterPath path;
    // y grows downwards, so this starts at the upper right. At a size of 20 that is 3.6 right of
    // and 7.2 above the centre.
    path.moveTo(c + QPointF(s * 0.18, -s * 0.36));
    path.lineTo(c + QPointF(-s * 0.18, 0));
    path.lineTo(c + QPointF(s * 0.18, s * 0.36));
    // Paired with restore(), so the caller's pen, brush and render hints come back unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke scales with the glyph but never falls below 1.5: a size of 10 would give 1.4 and
    // is raised.
    painter.setPen(QPen(colour, std::max(1.5, s * 0.14), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

// A mark of 0 cuts out a tick and 1 a cross; any other value leaves a plain filled square.
void paintSquareMark(QPainter& painter, const QRectF& box, const QColor& colour, int mark)
{
    // A little smaller than the box, which leaves 7 % of the shorter side free at each edge.
    const double s = std::min(box.width(), box.height()) * 0.86;
    const QRectF square(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    QPainterPath path;
    path.addRoundedRect(square, s * 0.2, s * 0.2);
    QPainterPath glyph;
    const QPointF c = square.center();
    if (mark == 0) {
        glyph.moveTo(c + QPointF(-s * 0.25, 0));
        glyph.lineTo(c + QPointF(-s * 0.07, s * 0.19));
        glyph.lineTo(c + QPointF(s * 0.26, -s * 0.2));
    } else if (mark == 1) {
        glyph.moveTo(c + QPointF(-s * 0.2, -s * 0.2));
        glyph.lineTo(c + QPointF(s * 0.2, s * 0.2));
        // A second moveTo() begins a separate line, so the arms of the cross are not joined at
        // their ends.
        glyph.moveTo(c + QPointF(s * 0.2, -s * 0.2));
        glyph.lineTo(c + QPointF(-s * 0.2, s * 0.2));
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (mark == 0 || mark == 1) {
        // The glyph is only lines and encloses no stroke area to subtract, so the stroker first
        // turns it into an outline with a width of its own.
        QPainterPathStroker stroker;
        stroker.setWidth(s * 0.13);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        // The mark is cut out of the square, as the filled symbols are.
        path = path.subtracted(stroker.createStroke(glyph));
    }
    // One fill draws everything, and what was painted earlier shows through the cut-out mark.
    painter.fillPath(path, colour);
    painter.restore();
}

} // namespace duckcontrols
