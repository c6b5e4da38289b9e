// The console's idle screen: the header bar (logo, unlocked counter, connection and settings), the
// cover wall with the play button or the draw badge over it, and the footer with CALIBRATE.
#include "Console/PimloxConsoleHome.h"

#include "Console/PimloxConsoleView.h"
#include "Console/PimloxMosaic.h"
#include "Console/PimloxPlayButton.h"
#include "Console/PimloxStore.h"
#include "Console/PimloxStyle.h"
#include "Console/PimloxSymbols.h"
#include "Controller/ControllerModel.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

using Symbol = PimloxSymbols::Symbol;

// A bar with a yellow line along one edge.
class Bar : public QWidget
{
public:
    Bar(bool lineAtBottom, double lineOpacity, QWidget* parent)
        : QWidget(parent)
        , m_bottom(lineAtBottom)
        , m_opacity(lineOpacity)
    { }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The black goes down first, because a line of less than full opacity, such as the
        // footer's 0.8, blends with what is already painted under it.
        painter.fillRect(rect(), Qt::black);
        const QColor line = PimloxStyle::withOpacity(PimloxStyle::yellow(), m_opacity);
        // The line is one pixel high: the last row of the bar when it sits at the bottom (y = 63
        // in the 64-high header), otherwise row 0.
        painter.fillRect(QRect(0, m_bottom ? height() - 1 : 0, width(), 1), line);
    }

private:
    bool m_bottom;
    double m_opacity;
};

// A fixed-size rectangle of one colour (the header's separator).
class Block : public QWidget
{
public:
    Block(QSize size, QColor colour, QWidget* parent)
        : QWidget(parent)
        , m_colour(colour)
    {
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

// The symbol a font size is given for, drawn a little inside that size.
void symbolAt(QPainter& painter, Symbol symbol, const QRectF& box, double size, const QColor& colour)
{
    // The glyph is a square of the font size centred on the box, then inset by a tenth on each
    // side. For the trophy, size 25 in a 28 by 28 box gives a square from 1.5 to 26.5, and the 2.5
    // inset leaves 4 to 24, so 20 units are drawn.
    const QRectF glyph(box.center().x() - size / 2, box.center().y() - size / 2, size, size);
    PimloxSymbols::paint(painter, symbol, glyph.adjusted(size * 0.1, size * 0.1, -size * 0.1, -size * 0.1), colour);
}

// The trophy in the counter.
class TrophyView : public QWidget
{
public:
    explicit TrophyView(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(28, 28);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        symbolAt(painter, Symbol::trophy, QRectF(rect()), 25, PimloxStyle::yellow());
    }
};

// The draw badge: yellow text on near-black with a 2-point yellow frame.
class DrawBadge : public QLabel
{
public:
    DrawBadge(const QString& text, QWidget* parent)
        : QLabel(text, parent)
    {
        setFont(PimloxStyle::label(15, 1));
        setAlignment(Qt::AlignCenter);
        // The badge only informs, so the mouse passes through it as if it were not there.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override
    {
        // The padding is 22 on the left and right and 16 above and below the text. No layout holds
        // the badge, so placeCentre() takes its geometry straight from this hint.
        const QFontMetrics metrics(font());
        return { metrics.horizontalAdvance(text()) + 2 * 22, metrics.height() + 2 * 16 };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.94f));
        QPen frame(PimloxStyle::yellow(), 2);
        frame.setJoinStyle(Qt::MiterJoin);
        painter.setPen(frame);
        // A 2-wide pen reaches 1 to either side of its path, so the rectangle is inset by 1 to
        // keep the whole frame inside the widget.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

PimloxPaintedButton::PimloxPaintedButton(QSize size, Painter painter, QWidget* parent)
    : QAbstractButton(parent)
    , m_size(size)
    , m_painter(std::move(painter))
{
    // Without a focus policy neither a click nor Tab moves the keyboard focus to the button.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(size);
}

// The painter replaces the earlier one whole and runs at the next paint event, not here, so
// whatever it captures must still be valid then.
void PimloxPaintedButton::setPainter(Painter painter)
{
    m_painter = std::move(painter);
    update();
}

void PimloxPaintedButton::setFixedLabelSize(QSize size)
{
    // m_size is what sizeHint() reports, so it has to change together with the fixed size;
    // updateGeometry() then makes the surrounding row lay itself out again.
    m_size = size;
    setFixedSize(size);
    updateGeometry();
}

void PimloxPaintedButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The plain style: a disabled button dims, a pressed one darkens a little.
    painter.setOpacity(isEnabled() ? (isDown() ? 0.7 : 1.0) : 0.4);
    // A button may be built with an empty painter, as the connection and calibrate buttons are
    // until refresh() gives them one. Calling an empty std::function would throw.
    if (m_painter)
        m_painter(painter, rect(), isEnabled());
}

PimloxConsoleHome::PimloxConsoleHome(PimloxConsoleView& console, QWidget* parent)
    : QWidget(parent)
    , m_console(console)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The header and footer have fixed heights of 64 and 36, and the centre's stretch of 1 takes
    // the rest: a home 600 high leaves it 500.
    column->addWidget(buildHeader());
    m_centre = buildCentre();
    column->addWidget(m_centre, 1);
    column->addWidget(buildFooter());
    // The column layout sizes the centre and the header, while their floating children are placed
    // by hand; eventFilter() watches both for resizes to keep those children in position.
    m_centre->installEventFilter(this);
    m_parts.header->installEventFilter(this);
    // This comes last because refresh() uses the parts that all three build methods store in
    // m_parts.
    refresh();
}

QString PimloxConsoleHome::connectionLabel() const
{
    const ControllerModel& c = m_console.controller();
    // Mouse mode is tested first, so it wins even while motion is streaming. connectionColor()
    // gives cyan to both states, so only the label tells them apart.
    if (c.mouseMode())
        return QStringLiteral("MOUSE MODE");
    if (c.motionState() == "streaming")
        return QStringLiteral("CONNECTED");
    return QStringLiteral("DISCONNECTED");
}

QColor PimloxConsoleHome::connectionColor() const
{
    const ControllerModel& c = m_console.controller();
    if (c.mouseMode() || c.motionState() == "streaming")
        return PimloxStyle::cyan();
    return PimloxStyle::white(0.5);
}

QString PimloxConsoleHome::counterAccessibleText() const
{
    // With 3 games unlocked in a catalog of 40 this reads "3 of 40 games unlocked". It names the
    // counter as a whole for assistive tools, since the visible text is split over two labels.
    return QStringLiteral("%1 of %2 games unlocked")
        .arg(m_console.store().unlockedCount())
        .arg(static_cast<qlonglong>(m_console.store().catalog().size()));
}

QString PimloxConsoleHome::calibrateTitle() const
{
    return m_console.controller().centering() ? QStringLiteral("KEEP STILL…") : QStringLiteral("CALIBRATE");
}

QWidget* PimloxConsoleHome::buildHeader()
{
    auto* header = new Bar(true, 1.0, this);
    header->setFixedHeight(headerHeight);
    m_parts.header = header;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(22, 0, 22, 0);
    row->setSpacing(16);
    row->addWidget(new PimloxLogo(155, 54, header));
    row->addStretch(1);

    // The size and the empty painter are placeholders: refresh() sets both from the current label
    // before the constructor ends.
    m_parts.connection = new PimloxPaintedButton(QSize(160, 40), {}, header);
    m_parts.connection->setToolTip(QStringLiteral("Controller connection"));
    connect(m_parts.connection, &QAbstractButton::clicked, this, [this] { m_console.setShowController(true); });
    row->addWidget(m_parts.connection);
    row->addWidget(new Block(QSize(1, 30), PimloxStyle::white(0.22), header));
    m_parts.settings = new PimloxPaintedButton(
        QSize(36, 40),
        [](QPainter& painter, const QRect& box, bool) {
            symbolAt(painter, Symbol::gear, QRectF(box), 27, PimloxStyle::yellow());
        },
        header);
    m_parts.settings->setToolTip(QStringLiteral("Controller settings"));
    m_parts.settings->setAccessibleName(QStringLiteral("Controller settings"));
    connect(m_parts.settings, &QAbstractButton::clicked, this, [this] { m_console.setShowController(true); });
    row->addWidget(m_parts.settings);

    // The counter sits in the middle of the whole bar, over the row.
    auto* counter = new QWidget(header);
    // The counter is a child of the header but not of its row, so the unequal widths of the logo
    // and the buttons cannot push it off centre. placeCentre() sets its geometry.
    m_parts.counter = counter;
    auto* counterRow = new QHBoxLayout(counter);
    counterRow->setContentsMargins(0, 0, 0, 0);
    counterRow->setSpacing(10);
    counterRow->addWidget(new TrophyView(counter), 0, Qt::AlignVCenter);
    auto* numbers = new QHBoxLayout;
    numbers->setSpacing(6);
    m_parts.unlocked = PimloxStyle::text(QString(), PimloxStyle::label(26), PimloxStyle::yellow(), counter);
    m_parts.total = PimloxStyle::text(QString(), PimloxStyle::label(17), Qt::white, counter);
    // Baseline alignment lets the 26-point count and the 17-point total stand on one line of text
    // despite their different heights.
    numbers->addWidget(m_parts.unlocked, 0, Qt::AlignBaseline);
    numbers->addWidget(m_parts.total, 0, Qt::AlignBaseline);
    counterRow->addLayout(numbers);
    // The counter lies above the row, so on a narrow header it could cover a button; letting the
    // mouse through keeps what is under it clickable.
    counter->setAttribute(Qt::WA_TransparentForMouseEvents);
    return header;
}

QWidget* PimloxConsoleHome::buildCentre()
{
    auto* centre = new QWidget(this);
    // This first description carries only the games, progress and saved offset. The callbacks,
    // highlight and focus follow with the refresh() at the end of the constructor.
    PimloxMosaic::Description description;
    description.games = m_console.store().catalog();
    description.progress = m_console.store().progressData();
    description.savedOffset = m_console.store().mosaicOffset();
    m_parts.wall = new PimloxMosaic(description, centre);
    // The button stands over the wall inside it, so the drifting wall moves beneath it without
    // repainting the whole centre.
    m_parts.play = new PimloxPlayButton(QStringLiteral("PLAY"), m_parts.wall->overlayHost());
    connect(m_parts.play, &QAbstractButton::clicked, this, [this] { m_console.play(); });
    // Unlike the play button, the badge is a child of the centre and a sibling of the wall.
    m_parts.badge = new DrawBadge(QStringLiteral("PICKING YOUR NEXT GAME…"), centre);
    return centre;
}

QWidget* PimloxConsoleHome::buildFooter()
{
    auto* footer = new Bar(false, 0.8, this);
    footer->setFixedHeight(footerHeight);
    m_parts.footer = footer;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(24, 0, 24, 0);
    row->setSpacing(10);
    const QColor ink = PimloxStyle::white(0.88);
    auto* arrows = new PimloxPaintedButton(
        QSize(18, 18),
        [ink](QPainter& painter, const QRect& box, bool) {
            symbolAt(painter, Symbol::arrowsAllWays, QRectF(box), 16, ink);
        },
        footer);
    // These arrows are a picture drawn with the button class, not a control: they ignore the
    // mouse, and the pointing hand set by the class is put back to an arrow.
    arrows->setAttribute(Qt::WA_TransparentForMouseEvents);
    arrows->setCursor(Qt::ArrowCursor);
    row->addWidget(arrows);
    row->addWidget(PimloxStyle::text(QStringLiteral("DRAG TO EXPLORE"), PimloxStyle::label(10, 0.7), ink, footer));
    row->addStretch(1);
    m_parts.calibrate = new PimloxPaintedButton(QSize(130, 34), {}, footer);
    m_parts.calibrate->setToolTip(
        QStringLiteral("Point your AirPod at the center and hold still for two seconds. C to calibrate."));
    connect(m_parts.calibrate, &QAbstractButton::clicked, this, [this] { m_console.calibrate(); });
    row->addWidget(m_parts.calibrate);
    return footer;
}

// The console view calls this after store and controller changes and on each step of a draw, so it
// sets every value anew from the current state and must stay harmless when repeated.
void PimloxConsoleHome::refresh()
{
    const PimloxStore& store = m_console.store();
    const ControllerModel& controller = m_console.controller();
    const bool drawing = m_console.drawing();
    const bool modal = m_console.modalVisible();

    m_parts.unlocked->setText(QString::number(store.unlockedCount()));
    m_parts.total->setText(QStringLiteral("/ %1 UNLOCKED").arg(static_cast<qlonglong>(store.catalog().size())));
    m_parts.counter->setAccessibleName(counterAccessibleText());
    // No layout outside the counter sizes it, so it has to be fitted by hand whenever its numbers
    // change width.
    m_parts.counter->adjustSize();

    const QString label = connectionLabel();
    const QColor colour = connectionColor();
    const bool mouse = controller.mouseMode();
    const QFont labelFont = PimloxStyle::label(11);
    const int labelWidth = QFontMetrics(labelFont).horizontalAdvance(label);
    // From left to right: icon 23, gap 8, dot 7, gap 8, the text, and 4 to spare. A label 90 wide
    // gives 140. The painter below uses the same offsets, so the two must change together.
    m_parts.connection->setFixedLabelSize(QSize(23 + 8 + 7 + 8 + labelWidth + 4, 40));
    // The captures are copies because the painter runs in later paint events, when the locals of
    // this call are gone.
    m_parts.connection->setPainter([label, colour, mouse, labelFont](QPainter& painter, const QRect& box, bool) {
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF icon(box.left(), box.center().y() - 11.5, 23, 23);
        symbolAt(painter, mouse ? Symbol::computerMouse : Symbol::headphones, icon, 23, Qt::white);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QRectF(icon.right() + 8, box.center().y() - 3.5, 7, 7));
        painter.setFont(labelFont);
        painter.setPen(colour);
        // The text starts 23 past the icon: gap 8, dot 7 and gap 8, as counted in the button's
        // width.
        painter.drawText(
            QRectF(icon.right() + 23, box.top(), box.width(), box.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
    });
    // Disabling the header also disables the connection and settings buttons in it, so neither can
    // open the controller sheet during a draw, and both are painted dimmed.
    m_parts.header->setEnabled(!drawing);

    const QString calibrate = calibrateTitle();
    const QFont calibrateFont = PimloxStyle::label(10, 0.7);
    const QColor ink = PimloxStyle::white(0.88);
    // Icon 17, gap 8, the text and 6 to spare. The width is measured anew because the title
    // changes while the controller is centering.
    m_parts.calibrate->setFixedLabelSize(
        QSize(17 + 8 + QFontMetrics(calibrateFont).horizontalAdvance(calibrate) + 6, 34));
    m_parts.calibrate->setPainter([calibrate, calibrateFont, ink](QPainter& painter, const QRect& box, bool) {
        const QRectF icon(box.left(), box.center().y() - 8.5, 17, 17);
        symbolAt(painter, Symbol::scope, icon, 17, ink);
        painter.setFont(calibrateFont);
        painter.setPen(ink);
        painter.drawText(QRectF(icon.right() + 8, box.top(), box.width(), box.height()),
            Qt::AlignLeft | Qt::AlignVCenter, calibrate);
    });
    m_parts.calibrate->setAccessibleName(calibrate);
    // The console's C shortcut checks this button's enabled state too, so this condition governs
    // the key as well as the click.
    m_parts.calibrate->setEnabled(!controller.centering() && !drawing);

    PimloxMosaic::Description inputs;
    inputs.games = store.catalog();
    inputs.progress = store.progressData();
    inputs.savedOffset = store.mosaicOffset();
    // The wall drifts and takes input only when nothing covers the home and no draw is running.
    inputs.ambientEnabled = !modal && !drawing;
    inputs.highlightedID = m_console.highlightedID();
    inputs.focusID = m_console.focusID();
    inputs.focusToken = m_console.focusToken();
    // The drawing state is asked for at the moment of the tap, not captured here, so the answer is
    // current however old this callback is.
    inputs.inspect = [this](const PimloxGame& game) {
        // A card tapped during a draw is ignored.
        if (!m_console.drawing())
            m_console.setInspected(game);
    };
    inputs.saveOffset = [this](QPointF offset) { m_console.store().saveMosaicOffset(offset); };
    // Copied out before the move below, after which inputs should no longer be read.
    const bool input = inputs.ambientEnabled;
    // This overload takes a description of the wall's state; it is not QWidget's plain repaint
    // request.
    m_parts.wall->update(std::move(inputs));
    m_parts.wall->setAttribute(Qt::WA_TransparentForMouseEvents, !input);
    if (modal) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_parts.wall->graphicsEffect());
        // An effect already on the wall is reused, as refresh() can run many times while one card
        // stays open. The wall owns the effect it is given.
        if (!effect) {
            effect = new QGraphicsOpacityEffect(m_parts.wall);
            m_parts.wall->setGraphicsEffect(effect);
        }
        effect->setOpacity(0.45);
    } else if (m_parts.wall->graphicsEffect()) {
        // Setting a null effect deletes the old one, and the wall is painted at full strength
        // again.
        m_parts.wall->setGraphicsEffect(nullptr);
    }

    // The title follows what PimloxConsoleView::play() will do: with a pending game it opens the
    // briefing, otherwise it draws a new one.
    const bool pending = store.pending().has_value();
    m_parts.play->setTitle(pending ? QStringLiteral("CONTINUE") : QStringLiteral("PLAY"));
    m_parts.play->setToolTip(pending ? QStringLiteral("Resume your pending game.")
                                     : QStringLiteral("Draw a game. Beat its score to unlock it."));
    // An empty catalog has nothing to draw from. The Return shortcut checks that this button is
    // enabled and visible, so these two settings also decide whether the key works.
    m_parts.play->setEnabled(!store.catalog().empty());
    m_parts.badge->setVisible(drawing);
    m_parts.play->setVisible(!drawing && !modal);
    // The texts set above may have changed the size hints, so the floating parts are placed again
    // last.
    placeCentre();
}

void PimloxConsoleHome::placeCentre()
{
    // Nothing can be placed until the constructor has built the centre.
    if (!m_centre)
        return;
    const QRect area = m_centre->rect();
    m_parts.wall->setGeometry(area);
    const QSize play = m_parts.play->sizeHint();
    // The frame of the button is centred; the room below it holds the shadow slab and the press.
    const QPoint playAt(area.center().x() - play.width() / 2, area.center().y() - PimloxPlayButton::buttonHeight / 2);
    // playAt is in the centre's coordinates, but the button's parent is the wall's overlay host,
    // so the point is translated first. mapFrom() requires the centre to be an ancestor of that
    // host.
    m_parts.play->setGeometry(QRect(m_parts.play->parentWidget()->mapFrom(m_centre, playAt), play));
    m_parts.play->raise();
    const QSize badge = m_parts.badge->sizeHint();
    m_parts.badge->setGeometry(
        area.center().x() - badge.width() / 2, area.center().y() - badge.height() / 2, badge.width(), badge.height());
    // Raised above its sibling, the wall, which would otherwise be able to cover it.
    m_parts.badge->raise();
    if (m_parts.header && m_parts.counter) {
        const QSize counter = m_parts.counter->sizeHint();
        // Centred on the whole header: 1000 wide with a counter of 200 puts its left edge at 400.
        m_parts.counter->setGeometry((m_parts.header->width() - counter.width()) / 2,
            (m_parts.header->height() - counter.height()) / 2, counter.width(), counter.height());
    }
}

// This stops the wall but deletes nothing; the widgets stay with their parents.
void PimloxConsoleHome::dismantle()
{
    if (m_parts.wall)
        m_parts.wall->stop();
}

void PimloxConsoleHome::resizeEvent(QResizeEvent*)
{
    placeCentre();
}

bool PimloxConsoleHome::eventFilter(QObject* watched, QEvent* event)
{
    // A resize event arrives after the new geometry is set, so placeCentre() already reads the new
    // sizes. The event is not consumed and still reaches the widget.
    if ((watched == m_centre || watched == m_parts.header) && event->type() == QEvent::Resize)
        placeCentre();
    return QWidget::eventFilter(watched, event);
}
