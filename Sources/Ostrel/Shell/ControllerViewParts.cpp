// The building blocks of the controller setup screen: panel tiles, labels, the section helpers'
// widgets and the activity list.
#include "Shell/ControllerViewParts.h"

#include "Controller/ControllerModel.h"
#include "Shell/Fonts.h"
#include "Shell/ShellControls.h"
#include "Shell/Theme.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cstdio>

namespace shellparts {

// Supplies the small widgets the controller screen is composed of: labels, dots, tiles, a clamped
// text, the activity list, angle readouts and slider rows. Each builds its children in the
// constructor and is afterwards changed only through setters, many of which return early or skip
// the write when nothing differs, so that frequent refreshes cost little. The painted widgets draw
// purely from their stored fields. ClampedText uses one line-breaking routine for both its height
// and its drawing, and EventLog reuses a fixed set of rows built around it.
QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent, bool wrap)
{
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    // Texts are shown literally; with Qt's automatic detection, a text that looks like HTML would
    // be rendered as markup.
    l->setTextFormat(Qt::PlainText);
    setColour(l, colour);
    if (wrap) {
        l->setWordWrap(true);
        // The Minimum policy makes the hinted height a lower bound, so a layout does not squeeze
        // wrapped lines away.
        l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    }
    return l;
}

void setColour(QLabel* label, const QColor& colour)
{
    QPalette p = label->palette();
    // Setting a palette triggers a change event and a repaint, which is not worth it for the
    // colour already shown.
    if (p.color(QPalette::WindowText) == colour)
        return;
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Disabled, QPalette::WindowText, colour);
    label->setPalette(p);
}

Dot::Dot(int diameter, const QColor& colour, QWidget* parent)
    : QWidget(parent)
    , m_colour(colour)
{
    setFixedSize(diameter, diameter);
}

void Dot::setColour(const QColor& colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

void Dot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_colour);
    // Half the shorter side rounds the ends fully: 5 by 5 becomes a circle of radius 2.5, while
    // the magazine's 9 by 5 becomes a capsule.
    const double r = std::min(width(), height()) / 2.0;
    p.drawRoundedRect(rect(), r, r);
}

Panel::Panel(double radius, const QColor& fill, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_fill(fill)
{ }

void Panel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    p.drawRoundedRect(rect(), m_radius, m_radius);
}

// A Panel with radius 0 serves as the line. It is fixed at 1 across and expands along its
// direction, so it fills the length its layout offers.
QWidget* hairline(Qt::Orientation orientation, QWidget* parent)
{
    auto* line = new Panel(0, Theme::line(), parent);
    if (orientation == Qt::Horizontal) {
        line->setFixedHeight(1);
        line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        line->setFixedWidth(1);
        line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    return line;
}

namespace {
QFont tileTitleFont()
{
    return Fonts::mono(9, Fonts::Weight::medium, 1);
}
QFont tileValueFont()
{
    return Fonts::mono(28, Fonts::Weight::medium);
}
} // namespace

MetricTile::MetricTile(const QString& title, const QString& unit, QWidget* parent)
    : Panel(12, Theme::panel(), parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(9);
    column->addWidget(label(title, tileTitleFont(), Theme::muted(), this));
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    m_value = label(QStringLiteral("0"), tileValueFont(), Qt::white, this);
    // Baseline alignment lets the small unit stand on the same line as the large figure.
    row->addWidget(m_value, 0, Qt::AlignBaseline);
    row->addWidget(label(unit, Fonts::font(10), Theme::muted(), this), 0, Qt::AlignBaseline);
    row->addStretch(1);
    column->addLayout(row);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MetricTile::setValue(const QString& value, bool active)
{
    if (m_value->text() != value)
        m_value->setText(value);
    m_active = active;
    setColour(m_value, active ? Theme::lime() : QColor(Qt::white));
}

MagazineTile::MagazineTile(QWidget* parent)
    : Panel(12, Theme::panel(), parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    column->addWidget(label(QStringLiteral("MAGAZINE"), tileTitleFont(), Theme::muted(), this));
    auto* row = new QHBoxLayout;
    row->setSpacing(5);
    m_count = label(QStringLiteral("6"), tileValueFont(), Theme::lime(), this);
    row->addWidget(m_count, 0, Qt::AlignBaseline);
    // The 6 is written out here, in the starting count and in the accessible name, so these must
    // stay equal to Magazine::capacity, which sets the number of capsules.
    row->addWidget(label(QStringLiteral("/ 6"), Fonts::font(12), Theme::muted(), this), 0, Qt::AlignBaseline);
    row->addStretch(1);
    column->addLayout(row);
    auto* capsules = new QHBoxLayout;
    capsules->setSpacing(4);
    for (int i = 0; i < Magazine::capacity; ++i) {
        auto* c = new Dot(5, Theme::lime(), this);
        // Replaces the square size that Dot fixed in its constructor, which turns the dot into a
        // capsule.
        c->setFixedSize(9, 5);
        m_capsules.push_back(c);
        capsules->addWidget(c, 0, Qt::AlignVCenter);
    }
    capsules->addStretch(1);
    column->addLayout(capsules);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setRemaining(Magazine::capacity);
}

QColor MagazineTile::capsuleColour(int i) const
{
    // Bullets are used up from the right: with 4 remaining, capsules 0 to 3 are lime and 4 and 5
    // are faint.
    return i < m_remaining ? Theme::lime() : Theme::white(0.1);
}

void MagazineTile::setRemaining(int remaining)
{
    if (remaining == m_remaining)
        return;
    // Stored before the loop below, because capsuleColour() compares against it.
    m_remaining = remaining;
    m_count->setText(QString::number(remaining));
    setColour(m_count, remaining != 0 ? Theme::lime() : Theme::orange());
    for (int i = 0; i < static_cast<int>(m_capsules.size()); ++i)
        m_capsules[static_cast<std::size_t>(i)]->setColour(capsuleColour(i));
    // One element for accessibility; the capsules are decoration.
    setAccessibleName(QStringLiteral("Magazine: %1 of 6 bullets").arg(remaining));
}

ClampedText::ClampedText(const QFont& font, const QColor& colour, int maxLines, QWidget* parent)
    : QWidget(parent)
    , m_font(font)
    , m_colour(colour)
    , m_maxLines(maxLines)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag, layouts would ignore heightForWidth() and not give a wrapped text its
    // second line.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // A new text may need a different number of lines, so the layout has to ask for the height
    // again; update() alone would only repaint.
    updateGeometry();
    update();
}

// Breaks the text into at most m_maxLines lines for the given width. An empty text or a width of 0
// or less gives no lines. The limit must be at least 1, since with 0 the test for the last line
// would never match.
QStringList ClampedText::lines(int width) const
{
    QStringList out;
    if (m_text.isEmpty() || width <= 0)
        return out;
    QTextLayout layout(m_text, m_font);
    QTextOption option;
    // Breaks between words where possible, and inside a word only when it is too long for a line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before the line's start and length are read, as it decides how
        // much text the line takes.
        line.setLineWidth(width);
        // With a limit of 2, this holds once one line is stored: the second then receives
        // everything left, with line breaks and repeated spaces collapsed to single spaces.
        if (out.size() + 1 == m_maxLines) {
            // The last shown line takes the rest of the text, cut with an ellipsis if it overflows.
            const QString rest = m_text.mid(line.textStart()).simplified();
            out << QFontMetrics(m_font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        out << m_text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

int ClampedText::heightForWidth(int width) const
{
    // An empty text still takes the height of one line.
    const int n = std::max<qsizetype>(1, lines(width).size());
    return n * QFontMetrics(m_font).lineSpacing();
}

QSize ClampedText::sizeHint() const
{
    // The hint assumes a width of 200; heightForWidth() gives the real height once the layout
    // knows the width.
    return { 200, heightForWidth(200) };
}

QSize ClampedText::minimumSizeHint() const
{
    // One line is the least height, so a layout short of room may squeeze the text below its
    // preferred height.
    return { 20, QFontMetrics(m_font).lineSpacing() };
}

void ClampedText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(m_font);
    p.setPen(m_colour);
    const QFontMetrics fm(m_font);
    int y = 0;
    // Uses the same breaking as heightForWidth(), so the lines drawn match the height that was
    // asked for.
    for (const QString& line : lines(width())) {
        p.drawText(QRect(0, y, width(), fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += fm.lineSpacing();
    }
}

EventLog::EventLog(QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    column->addWidget(
        label(QStringLiteral("ACTIVITY"), Fonts::mono(9, Fonts::Weight::regular, 1.1), Theme::muted(), this));
    // All rows are created here and start hidden. setEvents() only fills and shows them, so no
    // widgets are created or deleted while events arrive.
    for (int i = 0; i < shownEvents; ++i) {
        auto* rowWidget = new QWidget(this);
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        auto* time = label(QString(), Fonts::mono(10), Theme::muted(), rowWidget);
        // The fixed width makes the event texts start at the same position in every row.
        time->setFixedWidth(70);
        time->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* text = new ClampedText(Fonts::mono(10), Theme::primary(), 2, rowWidget);
        row->addWidget(time, 0, Qt::AlignTop);
        row->addWidget(text, 1, Qt::AlignTop);
        rowWidget->hide();
        column->addWidget(rowWidget);
        m_rows.push_back({ rowWidget, time, text });
    }
    column->addStretch(1);
    setMinimumHeight(minimumListHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QString EventLog::timeText(const QTime& time, const QLocale& locale)
{
    // Some locales' short style (the C locale's among them) carries seconds; the list shows
    // hours and minutes only, so the seconds field and its separator are dropped.
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // The pattern takes one or two s with a colon or dot before them: "HH:mm:ss" becomes "HH:mm",
    // and "h:mm:ss AP" becomes "h:mm AP".
    format.remove(QRegularExpression(QStringLiteral("[:.]?s{1,2}")));
    return locale.toString(time, format.trimmed());
}

// Shows events from the front of the list, the first one at the top. Those beyond the number of
// rows are ignored, and rows without an event are hidden.
void EventLog::setEvents(const std::vector<ControllerEvent>& events)
{
    const QLocale locale;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        Row& row = m_rows[i];
        if (i < events.size()) {
            row.time->setText(timeText(events[i].time.time(), locale));
            row.text->setText(QString::fromStdString(events[i].text));
            row.widget->setVisible(true);
        } else {
            row.widget->setVisible(false);
        }
    }
}

std::vector<std::pair<QString, QString>> EventLog::rows() const
{
    std::vector<std::pair<QString, QString>> out;
    // Tests isHidden() and not isVisible(), because the latter is false for every row while the
    // window itself is not shown.
    for (const Row& row : m_rows)
        if (!row.widget->isHidden())
            out.emplace_back(row.time->text(), row.text->text());
    return out;
}

AngleReadout::AngleReadout(const QString& title, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addWidget(label(title, Fonts::mono(8), Theme::muted(), this));
    m_value = label(QString(), Fonts::mono(12), Theme::primary(), this);
    column->addWidget(m_value);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The label starts out empty, so this gives it the first text, "+0.0°".
    setValue(0);
}

void AngleReadout::setValue(double degrees)
{
    char text[48];
    // The sign is always printed, so 12.34 shows as "+12.3°" and −3 as "-3.0°".
    std::snprintf(text, sizeof text, "%+.1f°", degrees);
    const QString s = QString::fromUtf8(text);
    if (m_value->text() != s)
        m_value->setText(s);
}

QString AngleReadout::valueText() const
{
    return m_value->text();
}

SliderRow::SliderRow(const QString& title, double lower, double upper, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(label(title, Fonts::font(11), Theme::primary(), this));
    row->addStretch(1);
    m_text = label(QString(), Fonts::mono(10), Theme::muted(), this);
    row->addWidget(m_text);
    column->addLayout(row);
    m_slider = new controls::DoubleSlider(lower, upper, Theme::lime(), this);
    column->addWidget(m_slider);
    // The slider's signal is passed on as the row's own, so users of the row need not know the
    // slider.
    connect(m_slider, &controls::DoubleSlider::edited, this, &SliderRow::edited);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SliderRow::setValue(double value)
{
    // Moves only the slider; the text beside it stays as it is until setText() is called.
    m_slider->setValue(value);
}

void SliderRow::setText(const QString& text)
{
    if (m_text->text() != text)
        m_text->setText(text);
}

QString SliderRow::text() const
{
    return m_text->text();
}

} // namespace shellparts
