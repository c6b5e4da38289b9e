// The controller setup and test screen: test panel (metrics, test range, test buttons, activity)
// and the settings column (aim, reload, tap trigger, fine tuning) over a footer.
#include "Shell/ControllerView.h"

#include "Controller/ControllerModel.h"
#include "Platform/HostClock.h"
#include "Shell/AimSurface.h"
#include "Shell/AudioMeter.h"
#include "Shell/ControllerViewParts.h"
#include "Shell/Fonts.h"
#include "Shell/Icons.h"
#include "Shell/ShellControls.h"
#include "Shell/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

using shellparts::label;

namespace {

// Builds the controller screen once and then keeps it up to date from ControllerModel. The
// constructor assembles a scrollable test panel, a settings column of fixed width and a footer,
// storing the live widgets in m_parts. Every ControllerModel::changed then runs refresh(), which
// pushes the model's values into those widgets through the static text helpers. Buttons act on the
// model and do not touch the display, so their effect comes back by the same signal. The widgets
// must exist before the first refresh(), because it uses the m_parts pointers unchecked.
QString format(const char* pattern, double value)
{
    // The pattern must hold exactly one conversion for a double. snprintf cuts longer output to
    // fit, so the text is always terminated.
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    // The patterns carry characters such as × as UTF-8, which a Latin-1 conversion would break
    // into two signs.
    return QString::fromUtf8(text);
}

// Truncates toward zero; saturates instead of overflowing.
long long truncated(double value)
{
    // NaN fails every comparison below and would reach the integer cast, whose result is then
    // undefined.
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    // The limit lies just under the long long maximum of about 9.223e18, so whatever passes both
    // tests can be cast. Infinities stay infinite through trunc and end here or in the negative
    // case.
    if (t >= 9.2e18)
        return 9'200'000'000'000'000'000LL;
    if (t <= -9.2e18)
        return -9'200'000'000'000'000'000LL;
    return static_cast<long long>(t);
}

// The thin scroll bar of the screen's scrolling columns.
const QString scrollBarSheet = QStringLiteral(
    "QScrollBar:vertical { background: transparent; width: 7px; margin: 2px 1px; }"
    "QScrollBar::handle:vertical { background: rgba(255,255,255,0.22); border-radius: 2px; min-height: 30px; }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }");

// The test panel, scrolling only when the window is lower than its items need (the range keeps
// its 290 and nothing is laid over anything); its scroll bar lies in the panel's own right inset,
// so a panel that fits looks exactly as one that cannot scroll.
class FittingColumn : public QScrollArea
{
public:
    // Two vertical scroll bars are at work: the area's own bar is kept out of sight but still
    // holds range and position, while m_bar is the one the user sees and drags.
    FittingColumn(QWidget* content, QWidget* parent)
        : QScrollArea(parent)
        , m_bar(new QScrollBar(Qt::Vertical, this))
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A bar shown by the area would take width from the viewport and narrow the content as
        // soon as scrolling starts.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Sized here rather than by the area, which would keep the wrapping activity texts at
        // their preferred height and so scroll when only the panel's slack is missing.
        setWidgetResizable(false);
        setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }") + scrollBarSheet);
        setWidget(content);
        // Both fills are switched off after setWidget(), which turns the content's
        // autoFillBackground on. Done earlier, the content would cover the screen's background
        // again.
        viewport()->setAutoFillBackground(false);
        content->setAutoFillBackground(false);
        // The layout posts a LayoutRequest to the content when an item's size needs change, for
        // example when an activity row appears. eventFilter() uses it to measure again.
        content->installEventFilter(this);
        QScrollBar* inner = verticalScrollBar();
        // The range is content height minus viewport height. Content of 650 in a viewport of 600
        // gives 0 to 50 and shows the bar; content that fits gives 0 to 0 and hides it.
        connect(inner, &QScrollBar::rangeChanged, this, [this, inner](int low, int high) {
            m_bar->setRange(low, high);
            m_bar->setPageStep(inner->pageStep());
            m_bar->setVisible(high > low);
            place();
        });
        // The two bars drive each other. This does not loop, since a scroll bar emits valueChanged
        // only when its value really changes.
        connect(inner, &QScrollBar::valueChanged, m_bar, &QScrollBar::setValue);
        connect(m_bar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
        m_bar->hide();
    }

    // The plain scroll area caps its hint at a size based on the font; this one reports what the
    // content would like to have.
    QSize sizeHint() const override { return widget()->sizeHint(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            fit();
        return QScrollArea::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        // The base class handles the new size first, then fit() sets the content's size, which the
        // area does not do itself while widgetResizable is off.
        QScrollArea::resizeEvent(event);
        fit();
    }

private:
    // The content as wide as the column and as high as the column or its items' minimum.
    void fit()
    {
        const QSize room = viewport()->size();
        // With a minimum of 650, a viewport of 700 stretches the content to 700 and nothing
        // scrolls, while a viewport of 600 leaves it at 650 and 50 are scrolled. The minimum is
        // used rather than the size hint so that shrinkable items give way first.
        widget()->resize(room.width(), std::max(room.height(), widget()->minimumSizeHint().height()));
        place();
    }

    void place()
    {
        // The bar covers the strip from 16 to 7 before the right edge, inside the panel's right
        // margin of 24, so it hides no item. No layout manages it, hence the call after each
        // change of size or range.
        m_bar->setGeometry(width() - 9 - 7, 0, 9, height());
        // The viewport is a sibling covering the same area, so the bar has to be on top to be seen
        // and dragged.
        m_bar->raise();
    }

    QScrollBar* m_bar;
};

} // namespace

QString ControllerView::hzText(double hz)
{
    // Rounds to a whole number, so 59.6 shows as 60.
    return format("%.0f", hz);
}

QString ControllerView::sensitivityText(double sensitivity)
{
    return format("%.1f×", sensitivity);
}

QString ControllerView::smoothingText(double smoothing)
{
    // Takes a fraction and cuts the percentage rather than rounding it: 0.255 gives 25.5 and shows
    // "25 %".
    return QString::number(truncated(smoothing * 100)) + QStringLiteral(" %");
}

QString ControllerView::rewindText(double milliseconds)
{
    return QString::number(truncated(milliseconds)) + QStringLiteral(" ms");
}

QString ControllerView::thresholdText(double db)
{
    // Cuts toward zero, so −16.7 shows as "-16 dBFS", whereas peakText() rounds and would show
    // −17.
    return QString::number(truncated(db)) + QStringLiteral(" dBFS");
}

QString ControllerView::peakText(double db)
{
    // Values under −99 count as no peak and show a dash; −99 itself is still printed as a number.
    if (db < -99)
        return QStringLiteral("— dBFS");
    return format("%.0f dBFS", db);
}

QString ControllerView::timingText(double bufferMs, double deliveryMs)
{
    char text[96];
    std::snprintf(text, sizeof text, "Buffer %.0f ms · delivery +%.0f ms", bufferMs, deliveryMs);
    return QString::fromUtf8(text);
}

QString ControllerView::reloadCountText(long long count)
{
    // The longest long long takes 20 characters with its sign, so 48 is ample.
    char text[48];
    std::snprintf(text, sizeof text, "%lld", count);
    return QString::fromUtf8(text) + QStringLiteral(" reloads · press R to test with the keyboard");
}

QWidget* ControllerView::sectionLabel(const QString& number, const QString& title, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(label(number, Fonts::mono(10), Theme::lime(), w), 0, Qt::AlignVCenter);
    row->addWidget(label(title, Fonts::font(14, Fonts::Weight::semibold), Theme::primary(), w), 0, Qt::AlignVCenter);
    // The stretch takes the spare width and keeps number and title together at the left.
    row->addStretch(1);
    return w;
}

shellparts::AngleReadout* ControllerView::angle(const QString& title, double degrees, QWidget* parent)
{
    auto* readout = new shellparts::AngleReadout(title, parent);
    readout->setValue(degrees);
    return readout;
}

// Value and text are set independently, because the row does not derive one from the other. The
// caller must pass a text that matches the value and renew both when the value changes.
shellparts::SliderRow* ControllerView::sliderRow(
    const QString& title, double value, double lower, double upper, const QString& text, QWidget* parent)
{
    auto* row = new shellparts::SliderRow(title, lower, upper, parent);
    row->setValue(value);
    row->setText(text);
    return row;
}

ControllerView::ControllerView(ControllerModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setMinimumSize(980, 650);
    // The screen fills all of itself with its background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* screen = new QVBoxLayout(this);
    screen->setContentsMargins(0, 0, 0, 0);
    screen->setSpacing(0);
    auto* main = new QHBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    m_parts.testPanel = new FittingColumn(buildTestPanel(), this);
    // Only the test panel has a stretch factor, so it receives all extra width while the settings
    // column stays at settingsWidth.
    main->addWidget(m_parts.testPanel, 1);
    main->addWidget(shellparts::hairline(Qt::Vertical, this));
    main->addWidget(buildSettingsColumn(), 0);
    screen->addLayout(main, 1);
    screen->addWidget(shellparts::hairline(Qt::Horizontal, this));
    screen->addWidget(buildFooter());
    connect(&m_model, &ControllerModel::changed, this, &ControllerView::refresh);
    // The widgets start with placeholder values; this first call shows the model's state without
    // waiting for a change. It has to follow the three build calls that create the widgets.
    refresh();
}

void ControllerView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Theme::background());
}

QWidget* ControllerView::buildTestPanel()
{
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    // The inset below the activity list is the one room the panel can give up when the screen is
    // a little lower than its items need (the sheet at its own 760): it is taken before anything
    // has to scroll.
    column->setContentsMargins(24, 24, 24, 0);
    column->setSpacing(18);

    // Header.
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    titles->addWidget(label(QStringLiteral("CONTROLLER TEST"),
        Fonts::font(26, Fonts::Weight::semibold, Fonts::Design::rounded), Theme::primary(), panel));
    titles->addWidget(label(QStringLiteral("Move the crosshair. Tap to shoot. Check the response."), Fonts::font(12),
        Theme::muted(), panel));
    header->addLayout(titles);
    header->addStretch(1);
    m_parts.reset = controls::symbolButton(static_cast<int>(Icons::Symbol::arrowCounterclockwise), 14, true,
        QStringLiteral("Reset test and reload all 6 bullets"), panel);
    connect(m_parts.reset, &QPushButton::clicked, this, [this] { m_model.clearMarks(); });
    header->addWidget(m_parts.reset, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // Metrics strip.
    auto* metrics = new QHBoxLayout;
    metrics->setSpacing(12);
    m_parts.motion = new shellparts::MetricTile(QStringLiteral("MOTION"), QStringLiteral("Hz"), panel);
    m_parts.taps = new shellparts::MetricTile(QStringLiteral("AUDIO TAPS"), QStringLiteral("detected"), panel);
    m_parts.shots = new shellparts::MetricTile(QStringLiteral("SHOTS"), QStringLiteral("marks"), panel);
    m_parts.magazine = new shellparts::MagazineTile(panel);
    // The casts give the braced list a single element type, as the tiles are of two different
    // classes. The equal stretch of 1 shares the strip's width among the four.
    for (QWidget* tile : { static_cast<QWidget*>(m_parts.motion), static_cast<QWidget*>(m_parts.taps),
             static_cast<QWidget*>(m_parts.shots), static_cast<QWidget*>(m_parts.magazine) })
        metrics->addWidget(tile, 1, Qt::AlignVCenter);
    column->addLayout(metrics);

    // Test range.
    m_parts.range = new AimSurface(m_model, panel);
    m_parts.range->setMinimumHeight(minimumRangeHeight);
    // The range is the one item in this column with a stretch factor, so spare height goes to it,
    // and it never gets lower than minimumRangeHeight.
    column->addWidget(m_parts.range, 1);

    // Test buttons.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_parts.centre = controls::prominentButton(QStringLiteral("Center crosshair"), Theme::lime(), panel);
    m_parts.centre->setIcon(Icons::icon(Icons::Symbol::scope, 14, Qt::black));
    m_parts.centre->setIconSize(QSize(14, 14));
    m_parts.centre->setMinimumWidth(140 + 24);
    connect(m_parts.centre, &QPushButton::clicked, this, [this] { m_model.center(); });
    controls::bindKey(m_parts.centre, Qt::Key_C);
    m_parts.testShot = controls::borderedButton(QStringLiteral("Test shot"), controls::ControlSize::regular, panel);
    m_parts.testShot->setFixedHeight(26);
    connect(m_parts.testShot, &QPushButton::clicked, this, [this] { m_model.fire(std::nullopt); });
    controls::bindKey(m_parts.testShot, Qt::Key_Space);
    m_parts.reload = controls::borderedButton(QStringLiteral("Reload · R"), controls::ControlSize::regular, panel);
    m_parts.reload->setFixedHeight(26);
    // The time is read inside the handler, so the model gets the moment of the click and not that
    // of building the panel.
    connect(m_parts.reload, &QPushButton::clicked, this, [this] { m_model.reload(HostClock::seconds(), false); });
    controls::bindKey(m_parts.reload, Qt::Key_R);
    buttons->addWidget(m_parts.centre);
    buttons->addWidget(m_parts.testShot);
    buttons->addWidget(m_parts.reload);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // Activity list.
    m_parts.events = new shellparts::EventLog(panel);
    column->addWidget(m_parts.events);
    // A Preferred spacer may shrink to 0 and so adds nothing to the minimum height that fit()
    // reads. A bottom margin of 24 would count in full and start the scrolling 24 earlier.
    column->addSpacerItem(new QSpacerItem(0, 24, QSizePolicy::Minimum, QSizePolicy::Preferred));
    return panel;
}

QWidget* ControllerView::buildSettingsColumn()
{
    auto* scroll = new QScrollArea(this);
    scroll->setFixedWidth(settingsWidth);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is always shown so that the sections keep the same width whether or not they need
    // scrolling.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Here the area may size the content itself, unlike in the test panel: the content follows the
    // viewport's width and scrolls when its minimum height does not fit.
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }") + scrollBarSheet);
    // Created without a parent; setWidget() below makes the scroll area its owner.
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(22);
    column->addWidget(motionControls(content));
    column->addWidget(shellparts::hairline(Qt::Horizontal, content));
    column->addWidget(reloadControls(content));
    column->addWidget(shellparts::hairline(Qt::Horizontal, content));
    column->addWidget(audioControls(content));
    column->addWidget(shellparts::hairline(Qt::Horizontal, content));
    column->addWidget(aimControls(content));
    column->addStretch(1);
    scroll->setWidget(content);
    // The column lies on the screen's own background.
    scroll->viewport()->setAutoFillBackground(false);
    // Repeated after setWidget(), which switches the content's fill back on.
    content->setAutoFillBackground(false);
    m_parts.settings = scroll;
    return scroll;
}

QWidget* ControllerView::buildFooter()
{
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(24, 12, 24, 12);
    row->addWidget(new shellparts::Dot(5, Theme::lime(), footer), 0, Qt::AlignVCenter);
    row->addWidget(label(QStringLiteral("Runs on this Mac. No browser, server, or audio recording."), Fonts::mono(10),
        Theme::muted(), footer));
    row->addStretch(1);
    row->addWidget(label(QStringLiteral("PIMLOX / CONTROLLER"), Fonts::mono(10), Theme::muted(), footer));
    return footer;
}

// Runs in full on every change of the model, whatever changed. It only reads from the model, so a
// value must not be written back here, or the changed signal could call it again.
void ControllerView::refresh()
{
    refreshTestPanel();
    refreshMotion();
    refreshReload();
    refreshAudio();
    refreshAim();
}

void ControllerView::refreshTestPanel()
{
    const ControllerModel& m = m_model;
    // The second argument selects the lime highlight: motion while streaming, taps while
    // listening, shots once there is at least one.
    m_parts.motion->setValue(hzText(m.hz()), m.motionState() == "streaming");
    m_parts.taps->setValue(QString::number(m.tapsDetected()), m.audioState() == "listening");
    m_parts.shots->setValue(QString::number(m.shotCount()), m.shotCount() > 0);
    m_parts.magazine->setRemaining(m.magazine().remaining);

    const QString centreText = m.centering() ? QStringLiteral("Centering in 2 s…") : QStringLiteral("Center crosshair");
    if (m_parts.centre->text() != centreText)
        m_parts.centre->setText(centreText);
    // Centering needs a running motion stream, has no use while the mouse aims, and cannot be
    // started again while one is under way.
    m_parts.centre->setEnabled(!m.mouseMode() && m.motionState() == "streaming" && !m.centering());
    m_parts.testShot->setEnabled(m.canFire());
    // A full magazine has nothing to reload; with 5 bullets left the button is already enabled.
    m_parts.reload->setEnabled(m.magazine().remaining != Magazine::capacity);
    m_parts.events->setEvents(m.events());
}
