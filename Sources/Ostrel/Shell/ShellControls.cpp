// The small controls the controller screens share: button styles, segmented picker, switch,
// continuous slider and keys bound to buttons.
#include "Shell/ShellControls.h"

#include "Shell/Fonts.h"
#include "Shell/Icons.h"
#include "Shell/Theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace controls {

namespace {

// Spells a colour for a stylesheet, with alpha as a fraction from 0 to 1. Theme colours and tints
// enter the sheets below through this text.
QString rgba(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

// The measures a bordered button takes from its control size: text size, fixed height and padding
// on the left and right, in pixels.
struct Metrics
{
    double font;
    int height;
    int padding;
};

Metrics metrics(ControlSize size)
{
    switch (size) {
    case ControlSize::small:
        return { 11, 22, 8 };
    case ControlSize::regular:
        return { 13, 24, 10 };
    case ControlSize::large:
        return { 13, 30, 14 };
    }
    // Reached only by a value outside the enumeration, which gets the regular measures.
    return { 13, 24, 10 };
}

// Each arg call fills the lowest placeholders still open, so the order of the calls matters: three
// colours take %1 to %3, the radius %4, the padding %5 and the last four colours %6 to %9. The
// disabled background and border share %8.
QString borderedSheet(int radius, int padding)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                          " padding: 0 %5px; }"
                          "QPushButton:hover { background: %6; }"
                          "QPushButton:pressed { background: %7; }"
                          "QPushButton:disabled { background: %8; color: %9; border-color: %8; }")
        .arg(rgba(Theme::white(0.1)), rgba(Theme::primary()), rgba(Theme::white(0.06)))
        .arg(radius)
        .arg(padding)
        .arg(rgba(Theme::white(0.15)), rgba(Theme::white(0.22)), rgba(Theme::white(0.05)), rgba(Theme::white(0.3)));
}

// The wheel scrolls the column a slider sits in; it never moves the slider, so scrolling past
// a setting cannot change it.
class WheelPassingSlider final : public QSlider
{
public:
    using QSlider::QSlider;

protected:
    // An ignored wheel event is passed on to the parent widget.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

} // namespace

QPushButton* borderedButton(const QString& text, ControlSize size, QWidget* parent)
{
    const Metrics m = metrics(size);
    auto* b = new QPushButton(text, parent);
    b->setFont(Fonts::font(m.font));
    b->setFixedHeight(m.height);
    // Without focus, a click does not pull the keyboard to the button, so key presses stay with
    // whatever had them and the keys bound by bindKey() keep their meaning.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(borderedSheet(size == ControlSize::large ? 7 : 5, m.padding));
    return b;
}

// The hover, pressed and disabled backgrounds are all derived from the tint, so a caller gives one
// colour. The text is black in every state, which calls for a fairly light tint.
QPushButton* prominentButton(const QString& text, const QColor& tint, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setFont(Fonts::font(13, Fonts::Weight::medium));
    b->setFixedHeight(26);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: black; border: none; border-radius: 6px;"
                       " padding: 0 12px; }"
                       "QPushButton:hover { background: %2; }"
                       "QPushButton:pressed { background: %3; }"
                       "QPushButton:disabled { background: %4; color: rgba(0,0,0,0.45); }")
            .arg(rgba(tint), rgba(tint.lighter(110)), rgba(tint.darker(115)), rgba(Theme::withOpacity(tint, 0.35))));
    return b;
}

QPushButton* linkButton(const QString& text, double fontSize, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setFont(Fonts::font(fontSize));
    b->setFlat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    // Keeps a layout from stretching the button, so the clickable area stays as wide as the text.
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    b->setStyleSheet(QStringLiteral("QPushButton { color: rgb(64,156,255); background: transparent; border: none;"
                                    " padding: 0; text-align: left; }"
                                    "QPushButton:pressed { color: rgb(40,110,200); }"));
    return b;
}

// The symbol arrives as a plain int and must be a value of Icons::Symbol; paint() draws nothing
// for another number. With no text on the button, the tooltip doubles as its accessible name.
QPushButton* symbolButton(int symbol, int symbolSize, bool bordered, const QString& tooltip, QWidget* parent)
{
    auto* b = new QPushButton(parent);
    b->setIcon(Icons::icon(static_cast<Icons::Symbol>(symbol), symbolSize, Theme::primary()));
    b->setIconSize(QSize(symbolSize, symbolSize));
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    if (bordered) {
        // Room for the border and hover area: a 13-pixel symbol gives 31 by 25 here, and 19 by 19
        // without a border.
        b->setFixedSize(symbolSize + 18, symbolSize + 12);
        b->setStyleSheet(borderedSheet(6, 0));
    } else {
        b->setFixedSize(symbolSize + 6, symbolSize + 6);
        b->setStyleSheet(
            QStringLiteral("QPushButton { background: transparent; border: none; }"
                           "QPushButton:pressed { background: rgba(255,255,255,0.1); border-radius: 4px; }"));
    }
    return b;
}

void bindKey(QAbstractButton* button, Qt::Key key)
{
    // Qt activates a shortcut only while its parent widget is visible and enabled, so parenting
    // it to the button gives exactly "acts only while its control is shown and enabled".
    auto* shortcut = new QShortcut(QKeySequence(key), button);
    // The key works wherever the focus is in the window. If two enabled shortcuts in it share a
    // key, Qt reports the press as ambiguous instead of activated and neither button is clicked.
    shortcut->setContext(Qt::WindowShortcut);
    // Holding the key down gives one click, not a stream of them.
    shortcut->setAutoRepeat(false);
    // Going through click() runs the same handlers as the mouse. The shortcut and the connection
    // both belong to the button and go away with it.
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isVisible() && button->isEnabled())
            button->click();
    });
}

// One checkable button per segment, in a group whose ids are the segment indexes. An id from the
// group therefore also indexes m_segments, which the methods below rely on.
SegmentedPicker::SegmentedPicker(const QStringList& segments, double fontSize, QWidget* parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    // A plain QWidget subclass needs this attribute to paint a stylesheet background. The object
    // name limits that background to the picker itself.
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(QStringLiteral("segmented"));
    setStyleSheet(
        QStringLiteral("#segmented { background: %1; border-radius: 6px; }"
                       "QPushButton { background: transparent; color: %2; border: none; border-radius: 5px;"
                       " padding: 0 8px; }"
                       "QPushButton:checked { background: %3; color: white; }"
                       "QPushButton:hover:!checked { background: %4; }")
            .arg(rgba(Theme::white(0.08)), rgba(Theme::primary()), rgba(Theme::white(0.24)), rgba(Theme::white(0.12))));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    // Checking one segment unchecks the others, and a click on the checked one leaves it checked.
    // Such a click still emits chosen, so a receiver may get the current index again.
    m_group->setExclusive(true);
    for (int i = 0; i < segments.size(); ++i) {
        auto* b = new QPushButton(segments[i], this);
        b->setCheckable(true);
        b->setFont(Fonts::font(fontSize));
        b->setFocusPolicy(Qt::NoFocus);
        // With the 2-pixel margins the picker is 22 high for small text, the height of a small
        // button, and 26 otherwise.
        b->setFixedHeight(fontSize <= 11 ? 18 : 22);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_group->addButton(b, i);
        layout->addWidget(b, 1);
        m_segments.push_back(b);
    }
    // idClicked reports clicks but not setChecked(), so setSelected() changes the picture without
    // emitting chosen.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { emit chosen(id); });
}

// An index out of range is ignored and the current selection stays.
void SegmentedPicker::setSelected(int index)
{
    if (index >= 0 && index < static_cast<int>(m_segments.size()))
        m_segments[static_cast<std::size_t>(index)]->setChecked(true);
}

// Gives -1 while no segment is checked, as after construction until the first setSelected() or
// click.
int SegmentedPicker::selected() const
{
    return m_group->checkedId();
}

// The index must be that of an existing segment, counted from 0.
QAbstractButton* SegmentedPicker::segment(int index) const
{
    return m_segments.at(static_cast<std::size_t>(index));
}

// The base class handles clicks and the checked state; this class adds the size, the hit area and
// the painting.
ToggleSwitch::ToggleSwitch(const QString& label, double fontSize, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(label);
    setCheckable(true);
    setFont(Fonts::font(fontSize));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const
{
    const QFontMetrics fm(font());
    // Text, a gap of 12 and the track of 32: a label 100 wide asks for 144. The minimum height of
    // 20 leaves room for the 18-high track.
    return QSize(fm.horizontalAdvance(text()) + 12 + 32, std::max(20, fm.height()));
}

bool ToggleSwitch::hitButton(const QPoint& pos) const
{
    // The whole row toggles the switch, label and gap included.
    return rect().contains(pos);
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font());
    p.setPen(isEnabled() ? Theme::primary() : Theme::white(0.3));
    p.drawText(rect().adjusted(0, 0, -40, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    // The track hugs the right edge, so a wider switch only widens the gap: at width 200 it spans
    // 168 to 200.
    const QRectF track(width() - 32, (height() - 18) / 2.0, 32, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? QColor(48, 140, 255) : Theme::white(0.18));
    p.drawRoundedRect(track, 9, 9);
    // Both positions leave 2 pixels around the 14-wide knob. On a track from 168 to 200 it spans
    // 184 to 198 when on and 170 to 184 when off.
    const qreal knobX = isChecked() ? track.right() - 16 : track.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(knobX, track.top() + 2, 14, 14));
}

// QSlider counts in integers, so the range from lower to upper is laid over the positions 0 to
// steps. valueAt() and positionOf() convert between the two.
DoubleSlider::DoubleSlider(double lower, double upper, const QColor& tint, QWidget* parent)
    : QWidget(parent)
    , m_lower(lower)
    , m_upper(upper)
    , m_slider(new WheelPassingSlider(Qt::Horizontal, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_slider);
    m_slider->setRange(0, steps);
    // A single step is a hundredth of the range and a page step a tenth, whatever the bounds are.
    m_slider->setSingleStep(steps / 100);
    m_slider->setPageStep(steps / 10);
    m_slider->setFocusPolicy(Qt::NoFocus);
    m_slider->setFixedHeight(16);
    m_slider->setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }"
                       "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }"
                       "QSlider::handle:horizontal { background: white; width: 12px; height: 12px;"
                       " margin: -4px 0; border-radius: 6px; }")
            .arg(rgba(Theme::white(0.16)), rgba(tint)));
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) { emit edited(valueAt(position)); });
}

double DoubleSlider::valueAt(int position) const
{
    // The ends return the bounds themselves, so rounding in the formula below cannot miss them.
    // For a range of 0 to 2, a quarter of the way gives 0.5.
    if (position <= 0)
        return m_lower;
    if (position >= steps)
        return m_upper;
    return m_lower + (m_upper - m_lower) * (static_cast<double>(position) / steps);
}

int DoubleSlider::positionOf(double value) const
{
    // Written as a negation so that NaN bounds fail it too. An empty or reversed range would spoil
    // the division below, and a value that is not finite has no position; all of these go to 0.
    if (!(m_upper > m_lower) || !std::isfinite(value))
        return 0;
    // Values outside the range land on the nearer end: 3 in a range of 0 to 2 gives 1.0 and so the
    // last position.
    const double t = std::clamp((value - m_lower) / (m_upper - m_lower), 0.0, 1.0);
    return static_cast<int>(std::lround(t * steps));
}

void DoubleSlider::setValue(double value)
{
    // Blocked so that a value set by the program does not come back as edited, which is meant for
    // the user's own changes.
    const QSignalBlocker block(m_slider);
    m_slider->setValue(positionOf(value));
}

// Read back from the slider's position, so it can differ from what setValue() was given by up to
// half a step, or more if that was out of range.
double DoubleSlider::value() const
{
    return valueAt(m_slider->value());
}

} // namespace controls
