// The duck hunt screen: header (leave, title, pause), the board with the playfield, its cards
// and the heads-up display, and the control strip.
#include "DuckHunt/DuckGameView.h"

#include "Controller/ControllerModel.h"
#include "DuckHunt/DuckControls.h"
#include "DuckHunt/DuckGameSession.h"
#include "DuckHunt/DuckPlayfield.h"
#include "Shell/EdgeBand.h"
#include "Shell/Fonts.h"
#include "Shell/Icons.h"
#include "Shell/ShellControls.h"
#include "Shell/Theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using Phase = DuckHuntEngine::Phase;

namespace {

const QColor& boardColour()
{
    static const QColor c = QColor::fromRgbF(0.04f, 0.09f, 0.11f);
    return c;
}

// Red, green and blue are written as 0 … 255 but alpha as a fraction: opaque black becomes
// rgba(0,0,0,1).
QString cssColour(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

// The colour lives in the label's style sheet, so a caller that sets another sheet has to repeat
// it.
QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColour(colour)));
    return l;
}

// The heads-up display's captions.
QLabel* hudLabel(const QString& text, QWidget* parent)
{
    return label(text, Fonts::mono(9, Fonts::Weight::semibold, 1.2), Theme::white(0.55), parent);
}

// Takes the font by value, so the caller's font keeps its own weight.
QFont heaviest(QFont font)
{
    font.setWeight(QFont::Black);
    return font;
}

// Three shells, lit while they remain.
class ShellMarks : public QWidget
{
public:
    explicit ShellMarks(QWidget* parent)
        : QWidget(parent)
    {
        // Three shells 10 wide with two gaps of 6 make 42. The step of 16 in paintEvent() is one
        // shell plus one gap, so the two must change together.
        setFixedSize(3 * 10 + 2 * 6, 21);
    }
    // refresh() passes the count on every change of the session, so an unchanged count returns
    // before it causes a repaint.
    void setRemaining(std::int64_t remaining)
    {
        if (remaining == m_remaining)
            return;
        m_remaining = remaining;
        setAccessibleName(QStringLiteral("Shots: %1 of 3").arg(remaining));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            p.setBrush(i < m_remaining ? Theme::lime() : Theme::white(0.13));
            p.drawRoundedRect(QRectF(i * 16, 0, 10, 21), 2, 2);
        }
    }

private:
    // No real count is -1, so the first call gets through even with zero shells and sets the
    // accessible name.
    std::int64_t m_remaining = -1;
};

// Ten marks: a check for a hit, a cross for an escape, a dim square for a duck still to come.
class HitMarks : public QWidget
{
public:
    explicit HitMarks(QWidget* parent)
        : QWidget(parent)
    {
        // Ten marks 19 wide with nine gaps of 7 make 253. Marks start every 26, so the last runs
        // from 234 to 253 and just fits.
        setFixedSize(10 * 19 + 9 * 7, 19);
    }
    void setResults(const std::vector<bool>& results, std::int64_t hits)
    {
        if (results == m_results && hits == m_hits && !accessibleName().isEmpty())
            return;
        m_results = results;
        m_hits = hits;
        // The second number is the ducks decided so far, not the ten of the round: three hits and
        // one escape read as 3 of 4.
        setAccessibleName(QStringLiteral("Hits: %1 of %2 ducks").arg(hits).arg(results.size()));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Ten squares are drawn whatever the length of the results; entries beyond the tenth would
        // not appear.
        for (std::size_t i = 0; i < 10; ++i) {
            const QRectF box(double(i) * 26, 0, 19, 19);
            if (i < m_results.size())
                duckcontrols::paintSquareMark(
                    p, box, m_results[i] ? Theme::lime() : Theme::orange(), m_results[i] ? 0 : 1);
            else
                duckcontrols::paintSquareMark(p, box, Theme::white(0.16), 2);
        }
    }

private:
    std::vector<bool> m_results;
    std::int64_t m_hits = -1;
};

// Dims the playfield and holds one card in its centre.
class CardLayer : public QWidget
{
public:
    explicit CardLayer(QWidget* parent)
        : QWidget(parent)
    { }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.35f)); }
};

// The rounded panel behind the card's text and button. At 0.96 opacity a trace of the dimmed
// playfield still shows through.
class Card : public QWidget
{
public:
    explicit Card(QWidget* parent)
        : QWidget(parent)
    { }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::withOpacity(Theme::background(), 0.96));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

// Paints the board's rounded outline over its children, and the screen's background in the
// corners outside it, so the playfield shows the board's rounded shape.
class BoardFrame : public QWidget
{
public:
    explicit BoardFrame(QWidget* parent)
        : QWidget(parent)
    {
        // The frame lies above the playfield and the display, so without this it would take the
        // mouse events meant for them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // The band along the edge of a frame of `rect` that holds everything the frame draws: the rounded corners and
    // a strip along each side. Only there does the frame paint, so the playfield's frames leave it alone.
    static QRegion band(const QRect& rect) { return edgeBand(rect, radius); }

protected:
    // The corner shape is the full rectangle minus the rounded one. It depends only on the size,
    // so it is built here once and reused by every paint.
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(rect()), radius, radius);
        m_corners = outside.subtracted(rounded);
        setMask(band(rect()));
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(m_corners, Theme::background());
        p.setPen(QPen(Theme::line(), 1));
        p.setBrush(Qt::NoBrush);
        // The half-pixel inset keeps the whole one-pixel line inside the widget; on the bare edge
        // half of its width would be cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }

private:
    static constexpr double radius = 12;
    QPainterPath m_corners;
};

// The board: the 16:9 playfield region over the heads-up display, centred in the space left
// between header and control strip.
class Board : public QWidget
{
public:
    Board(QWidget* parent)
        : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    // buildBoard() fills in these four after construction. place() uses them unchecked, so all
    // must be set before the board gets its first resize. They are children of the board, which
    // deletes them.
    QWidget* playfield = nullptr;
    QWidget* cards = nullptr;
    QWidget* hud = nullptr;
    BoardFrame* frame = nullptr;

    // The display may still be unset when a size is first asked for, hence the test. 320 by 180 is
    // the smallest 16:9 region.
    QSize minimumSizeHint() const override { return { 320, 180 + (hud ? hud->sizeHint().height() : 0) }; }

    // Worked with a display 100 high: a board of 1000 by 700 leaves 600, the region is 1000 by
    // 562.5 and the top lands at 18. At 1000 by 500 only 400 is left, so the height decides: the
    // region becomes about 711 wide and starts at x = 144.
    void place()
    {
        const int hudHeight = hud->sizeHint().height();
        const double availableW = width();
        const double availableH = std::max(0, height() - hudHeight);
        // The largest 16:9 rectangle that fits.
        double regionW = availableW;
        double regionH = regionW * 9 / 16;
        if (regionH > availableH) {
            regionH = availableH;
            regionW = regionH * 16 / 9;
        }
        const int top = int((height() - (regionH + hudHeight)) / 2);
        const QRect region(int((availableW - regionW) / 2), top, int(regionW), int(regionH));
        // The board's background spans the full width even where the region is narrower, so the
        // strips beside a height-limited playfield get the board colour.
        m_boardRect = QRect(0, top, width(), int(regionH) + hudHeight);
        playfield->setGeometry(region);
        cards->setGeometry(region);
        hud->setGeometry(0, top + int(regionH), width(), hudHeight);
        frame->setGeometry(m_boardRect);
        frame->raise();
        // The background is painted from the rectangle just computed, so moving the children alone
        // would leave the old shape on screen.
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(boardColour());
        p.drawRoundedRect(QRectF(m_boardRect), 12, 12);
    }

private:
    QRect m_boardRect;
};

// The control strip's panel.
class StripPanel : public QWidget
{
public:
    explicit StripPanel(QWidget* parent)
        : QWidget(parent)
    { }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::panel());
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

// The leave button's chevron and the settings sliders as icons.
QIcon chevronIcon(const QColor& colour)
{
    // 28 pixels at a ratio of 2 are 14 logical units, so the 14 by 14 box below fills the pixmap
    // and stays sharp on dense screens.
    QPixmap pixmap(28, 28);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    duckcontrols::paintChevronLeft(p, QRectF(0, 0, 14, 14), colour);
    return QIcon(pixmap);
}

} // namespace

// Builds the parts from top to bottom, then connects the signals, and calls refresh() last because
// that touches nearly every part. The session is only attached in appear(), so constructing the
// view starts no game.
DuckGameView::DuckGameView(ControllerModel& controller, DuckGameSession& session, std::function<void()> configure,
    std::function<void()> backToGames, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_session(&session)
    , m_configure(std::move(configure))
    , m_backToGames(std::move(backToGames))
{
    // Promises Qt that paintEvent() covers the whole widget, so nothing is erased beforehand. The
    // full fill there has to stay as long as this is set.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);
    layout->addWidget(buildHeader());
    layout->addWidget(buildBoard(), 1);
    m_strip = buildControlStrip();
    layout->addWidget(m_strip);
    m_strip->installEventFilter(this);

    // The hint belongs to no layout; placeHint() positions it. It ignores the mouse because it can
    // lie over the board.
    m_parts.hint = label(QString(), Fonts::font(11), Theme::orange(), this);
    m_parts.hint->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Remembered so that readinessChanged() can tell a real change from a repeated report.
    m_canAim = controller.canAim();
    connect(&session, &DuckGameSession::changed, this, &DuckGameView::refresh);
    connect(&controller, &ControllerModel::changed, this, &DuckGameView::refresh);
    connect(&controller, &ControllerModel::readinessChanged, this, &DuckGameView::readinessChanged);
    m_mouseMode = controller.mouseMode();
    connect(&controller, &ControllerModel::mouseModeChanged, this, [this] {
        // The model reports every assignment; only a real change of aim source pauses (choosing
        // the segment that is already selected changes nothing).
        if (!m_controller || m_controller->mouseMode() == m_mouseMode)
            return;
        m_mouseMode = m_controller->mouseMode();
        if (m_session)
            m_session->pause(inputChangedMessage);
    });
    // play() refuses new cues while the microphone is in use; this cuts off those that began
    // before it.
    connect(&controller, &ControllerModel::audioStateChanged, this, [this] {
        if (m_session && m_controller && (m_controller->audioState() == "listening" || m_controller->isRequestingMic()))
            m_session->stopSounds();
    });
    // Leaving the application pauses the game only while this screen is shown. Coming back does
    // not resume it; the player has to.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (m_shown && m_session && state != Qt::ApplicationActive)
            m_session->pause(DuckGameSession::pausedMessage);
    });
    refresh();
}

DuckGameView::~DuckGameView() = default;

QWidget* DuckGameView::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    // The doubled ampersand shows as a single one, since button text takes a lone one as a
    // shortcut marker.
    m_parts.leave = duckcontrols::plainButton(QStringLiteral("SAVE && EXIT"), Theme::muted(), 12, header);
    m_parts.leave->setIcon(chevronIcon(Theme::muted()));
    m_parts.leave->setIconSize(QSize(14, 14));
    connect(m_parts.leave, &QPushButton::clicked, this, [this] {
        // Detaching pauses a running game and hands over its checkpoint, which is what saves it,
        // so it must happen before the screen is left.
        if (m_session)
            m_session->detach();
        // The callback is copied because leaving may destroy this view, and with it the member,
        // while the call is still running.
        if (auto back = m_backToGames)
            back();
    });
    row->addWidget(m_parts.leave);
    row->addSpacing(10);

    auto* title = label(
        QStringLiteral("DUCK HUNT"), heaviest(Fonts::mono(17, Fonts::Weight::bold, 1)), Theme::primary(), header);
    row->addWidget(title);
    auto* mode = label(QStringLiteral("MODE A"), Fonts::mono(9), Theme::lime(), header);
    // Inset 6 on every side, on a capsule: the radius is half the padded height.
    const int modeHeight = QFontMetrics(mode->font()).height() + 2 * 6;
    mode->setFixedHeight(modeHeight);
    // This sheet replaces the one label() set, so the colour is given again. With a font 12 high
    // the capsule is 24 high and its radius 12.
    mode->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px; padding: 6px;")
                            .arg(cssColour(Theme::lime()), cssColour(Theme::withOpacity(Theme::lime(), 0.1)))
                            .arg(modeHeight / 2));
    row->addWidget(mode);
    row->addStretch(1);

    m_parts.pause = duckcontrols::button(QStringLiteral("Pause"), 12, header);
    controls::bindKey(m_parts.pause, Qt::Key_P);
    // The state is read at the click, so this one button and its key serve both ways; refresh()
    // only changes the text to match.
    connect(m_parts.pause, &QPushButton::clicked, this, [this] {
        if (!m_session)
            return;
        if (m_session->paused())
            m_session->resume();
        else
            m_session->pause(DuckGameSession::pausedMessage);
    });
    row->addWidget(m_parts.pause);
    return header;
}

// Siblings stack in the order they are created, so the card layer has to be made after the
// playfield to lie over it.
QWidget* DuckGameView::buildBoard()
{
    auto* board = new Board(this);
    m_parts.playfield = new DuckPlayfield(*m_controller, *m_session, board);

    auto* layer = new CardLayer(board);
    auto* layerLayout = new QVBoxLayout(layer);
    layerLayout->setContentsMargins(16, 16, 16, 16);
    auto* card = new Card(layer);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(32, 32, 32, 32);
    cardLayout->setSpacing(18);
    m_parts.cardTitle = label(QString(), heaviest(Fonts::mono(32, Fonts::Weight::bold)), Theme::lime(), card);
    m_parts.cardTitle->setAlignment(Qt::AlignCenter);
    m_parts.cardSubtitle = label(QString(), Fonts::font(13), Theme::primary(), card);
    m_parts.cardSubtitle->setAlignment(Qt::AlignCenter);
    // Wrapping also gives the label a height that depends on its width, which refresh() relies on
    // when it fixes the size.
    m_parts.cardSubtitle->setWordWrap(true);
    m_parts.cardButton = duckcontrols::prominentButton(QStringLiteral("Resume"), Theme::lime(), card);
    connect(m_parts.cardButton, &QPushButton::clicked, this, [this] {
        // refresh() sets this flag together with the card's texts, so the button does what it
        // currently says: resume a paused game or leave a finished one.
        if (m_cardIsPause) {
            if (m_session)
                m_session->resume();
        } else if (auto back = m_backToGames) {
            back();
        }
    });
    cardLayout->addWidget(m_parts.cardTitle, 0, Qt::AlignHCenter);
    cardLayout->addWidget(m_parts.cardSubtitle, 0, Qt::AlignHCenter);
    cardLayout->addWidget(m_parts.cardButton, 0, Qt::AlignHCenter);
    layerLayout->addWidget(card, 0, Qt::AlignCenter);
    // The part is the whole layer, not just the panel, so hiding it also takes away the dimming.
    m_parts.card = layer;

    board->playfield = m_parts.playfield;
    board->cards = layer;
    board->hud = buildHud(board);
    board->frame = new BoardFrame(board);
    return board;
}

QWidget* DuckGameView::buildHud(QWidget* parent)
{
    auto* hud = new QWidget(parent);
    auto* row = new QHBoxLayout(hud);
    row->setContentsMargins(24, 16, 24, 16);
    row->setSpacing(24);

    auto* shells = new QWidget(hud);
    auto* shellsColumn = new QVBoxLayout(shells);
    shellsColumn->setContentsMargins(0, 0, 0, 0);
    shellsColumn->setSpacing(7);
    shellsColumn->addWidget(hudLabel(QStringLiteral("SHOTS"), shells), 0, Qt::AlignLeft);
    auto* shellMarks = new ShellMarks(shells);
    shellsColumn->addWidget(shellMarks, 0, Qt::AlignLeft);
    // Kept as a plain widget pointer and cast back to its own class in refresh(), as is the hit
    // row below. Putting another type here would break that cast.
    m_parts.shells = shellMarks;
    row->addWidget(shells, 0, Qt::AlignVCenter);

    auto* hits = new QWidget(hud);
    // Wide enough for the 253 of the ten marks, and fixed so that the caption row above them has a
    // set width to spread over.
    hits->setFixedWidth(270);
    auto* hitsColumn = new QVBoxLayout(hits);
    hitsColumn->setContentsMargins(0, 0, 0, 0);
    hitsColumn->setSpacing(7);
    auto* captionRow = new QHBoxLayout;
    captionRow->setContentsMargins(0, 0, 0, 0);
    captionRow->addWidget(hudLabel(QStringLiteral("HITS"), hits));
    captionRow->addStretch(1);
    m_parts.target = hudLabel(QStringLiteral("TARGET 6/10"), hits);
    captionRow->addWidget(m_parts.target);
    hitsColumn->addLayout(captionRow);
    auto* hitMarks = new HitMarks(hits);
    hitsColumn->addWidget(hitMarks, 0, Qt::AlignLeft);
    m_parts.hits = hitMarks;
    row->addWidget(hits, 0, Qt::AlignVCenter);

    row->addStretch(1);

    // Builds one right-aligned caption and value column, and stores the value label through the
    // reference so that refresh() can fill it. It is used only inside this function, so capturing
    // locals by reference is fine.
    const auto trailing = [&](const QString& caption, QLabel*& value, const QColor& colour) {
        auto* column = new QWidget(hud);
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        layout->addWidget(hudLabel(caption, column), 0, Qt::AlignRight);
        value = label(QString(), Fonts::mono(23, Fonts::Weight::bold), colour, column);
        layout->addWidget(value, 0, Qt::AlignRight);
        row->addWidget(column, 0, Qt::AlignVCenter);
    };
    trailing(QStringLiteral("ROUND"), m_parts.round, Theme::primary());
    trailing(QStringLiteral("SCORE"), m_parts.score, Theme::lime());
    return hud;
}

// Builds the controls with their starting texts; refresh() decides afterwards which are visible
// and enabled. Clicks go to the controller or the session, and the interface follows their signals
// instead of being changed here.
QWidget* DuckGameView::buildControlStrip()
{
    auto* strip = new StripPanel(this);
    auto* column = new QVBoxLayout(strip);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    column->addLayout(row);

    m_parts.aimSource
        = new duckcontrols::SegmentedPicker(QStringLiteral("AirPods"), QStringLiteral("Mouse"), 11, strip);
    m_parts.aimSource->setFixedWidth(150);
    m_parts.aimSource->setAccessibleName(QStringLiteral("Control"));
    // Segment 1 is the mouse, and refresh() maps it back the same way. The resulting
    // mouseModeChanged signal is what pauses a running game.
    connect(m_parts.aimSource, &duckcontrols::SegmentedPicker::chosen, this, [this](int index) {
        if (m_controller)
            m_controller->setMouseMode(index == 1);
    });
    row->addWidget(m_parts.aimSource);

    m_parts.connect = duckcontrols::button(QStringLiteral("Connect"), 11, strip);
    connect(m_parts.connect, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->retryMotion();
    });
    row->addWidget(m_parts.connect);

    m_parts.centre = duckcontrols::button(QStringLiteral("Center · C"), 11, strip);
    controls::bindKey(m_parts.centre, Qt::Key_C);
    connect(m_parts.centre, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->center();
    });
    row->addWidget(m_parts.centre);

    m_parts.microphone = duckcontrols::button(QStringLiteral("Enable microphone"), 11, strip);
    connect(m_parts.microphone, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->toggleMicrophone();
    });
    row->addWidget(m_parts.microphone);

    m_parts.shoot = duckcontrols::button(QStringLiteral("Shoot · Space"), 11, strip);
    controls::bindKey(m_parts.shoot, Qt::Key_Space);
    connect(m_parts.shoot, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->fire(std::nullopt);
    });
    row->addWidget(m_parts.shoot);

    row->addStretch(1);

    // The strip's text size; the mini control size shrinks only the switch itself.
    m_parts.sound = new duckcontrols::Switch(QStringLiteral("Sound"), 11, strip);
    // refresh() also sets this switch from the session, which fires the same signal. The
    // comparison ends that loop, because the values are then already equal.
    connect(m_parts.sound, &QAbstractButton::toggled, this, [this](bool on) {
        if (m_session && m_session->soundEnabled() != on)
            m_session->setSoundEnabled(on);
    });
    row->addWidget(m_parts.sound);

    m_parts.settings = duckcontrols::button(QString(), 11, strip);
    m_parts.settings->setIcon(Icons::icon(Icons::Symbol::sliderHorizontal3, 16, Theme::white(0.85)));
    m_parts.settings->setIconSize(QSize(16, 16));
    m_parts.settings->setToolTip(QStringLiteral("Controller settings"));
    m_parts.settings->setAccessibleName(QStringLiteral("Controller settings"));
    connect(m_parts.settings, &QPushButton::clicked, this, [this] {
        if (auto configure = m_configure)
            configure();
    });
    row->addWidget(m_parts.settings);

    // Microphone failures are shown, as under the other games.
    m_parts.audioMessage = label(QString(), Fonts::font(10), Theme::orange(), strip);
    m_parts.audioMessage->setWordWrap(true);
    column->addWidget(m_parts.audioMessage);
    return strip;
}

// The order matters: the remembered aim state is renewed first, then the session is attached,
// since start() refuses without a controller. If the aim is not ready, start() does nothing and
// readinessChanged() tries again. A restored game counts as started and waits, paused, for the
// player.
void DuckGameView::appear()
{
    m_shown = true;
    if (!m_session || !m_controller)
        return;
    m_canAim = m_controller->canAim();
    m_mouseMode = m_controller->mouseMode();
    m_session->attach(*m_controller);
    if (!m_session->hasStarted())
        m_session->start();
    refresh();
}

// Detaching pauses the game and stops its timer, so a hidden screen costs no frames. The session
// keeps the game, and appear() can attach it again.
void DuckGameView::disappear()
{
    m_shown = false;
    if (m_session)
        m_session->detach();
}

// Starts a game that was still waiting when the aim becomes ready. One already started is never
// resumed from here, and a lost aim is noticed by the session's own frame step.
void DuckGameView::readinessChanged()
{
    if (!m_controller)
        return;
    const bool canAim = m_controller->canAim();
    if (canAim == m_canAim)
        return;
    m_canAim = canAim;
    if (canAim && m_session && !m_session->hasStarted())
        m_session->start();
}

// Asks the engine, so the target on display cannot drift from the one the game applies.
std::int64_t DuckGameView::roundTarget(std::int64_t round)
{
    return DuckHuntEngine::roundTarget(round);
}

// Pads to at least two digits: 7 gives 07, while 100 stays 100. The buffer has room for any 64-bit
// value.
QString DuckGameView::roundText(std::int64_t round)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(round));
    return QString::fromLatin1(text);
}

// Pads to at least six digits, so 4500 gives 004500; a longer score is shown in full.
QString DuckGameView::scoreText(std::int64_t score)
{
    char text[32];
    std::snprintf(text, sizeof text, "%06lld", static_cast<long long>(score));
    return QString::fromLatin1(text);
}

QString DuckGameView::gameOverText(std::int64_t score, std::int64_t round)
{
    return QStringLiteral("%1 points · Round %2").arg(score).arg(round);
}

// Brings every part in line with the session and controller. It runs on each changed() of either,
// which during play means every frame, so the costlier or signalling updates are skipped when
// nothing differs.
void DuckGameView::refresh()
{
    if (!m_session || !m_controller)
        return;
    const DuckGameSession& s = *m_session;
    const ControllerModel& c = *m_controller;
    const DuckHuntEngine& e = s.engine();

    m_parts.pause->setText(s.paused() ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    // The condition holds for both texts of this button: without aim, resume() would refuse
    // anyway.
    m_parts.pause->setEnabled(s.hasStarted() && e.phase != Phase::gameOver && c.canAim());

    // The two cards cannot compete, because the session refuses to pause once the engine is in its
    // game over phase.
    if (s.paused()) {
        m_cardIsPause = true;
        m_parts.cardTitle->setText(QStringLiteral("PAUSED"));
        m_parts.cardSubtitle->setText(QString::fromStdString(s.pauseMessage()));
        m_parts.cardButton->setText(QStringLiteral("Resume"));
        // Mirrors the test in resume(), so the button is not offered when a click would have no
        // effect.
        m_parts.cardButton->setEnabled(c.canAim() && !c.centering());
        m_parts.card->show();
    } else if (e.phase == Phase::gameOver) {
        m_cardIsPause = false;
        m_parts.cardTitle->setText(QStringLiteral("GAME OVER"));
        m_parts.cardSubtitle->setText(gameOverText(e.score, e.round));
        m_parts.cardButton->setText(QStringLiteral("BACK TO CONSOLE"));
        m_parts.cardButton->setEnabled(true);
        m_parts.card->show();
    } else {
        m_parts.card->hide();
    }
    // Asks whether the card would show if this view did. A plain visibility test fails while the
    // view itself is hidden, and the subtitle would then go unsized until a later refresh.
    if (m_parts.card->isVisibleTo(this)) {
        // Short subtitles stay on one line; long ones wrap at the card's reading width.
        const QString& text = m_parts.cardSubtitle->text();
        // A text 200 wide gets 204, the 4 being slack against wrapping; one 500 wide is held to
        // 380 and wraps.
        const int width = std::min(380, QFontMetrics(m_parts.cardSubtitle->font()).horizontalAdvance(text) + 4);
        // The last measured text is kept as a property because width alone is not enough: two long
        // messages both get 380 but may need different heights.
        if (m_parts.cardSubtitle->width() != width || m_parts.cardSubtitle->property("shown").toString() != text) {
            m_parts.cardSubtitle->setProperty("shown", text);
            m_parts.cardSubtitle->setFixedSize(width, m_parts.cardSubtitle->heightForWidth(width));
        }
    }

    static_cast<ShellMarks*>(m_parts.shells)->setRemaining(e.shotsRemaining);
    static_cast<HitMarks*>(m_parts.hits)->setResults(e.results, e.hits());
    m_parts.target->setText(QStringLiteral("TARGET %1/10").arg(roundTarget(e.round)));
    m_parts.round->setText(roundText(e.round));
    m_parts.score->setText(scoreText(e.score));

    const bool mouse = c.mouseMode();
    if (m_parts.aimSource->selected() != (mouse ? 1 : 0))
        m_parts.aimSource->setSelected(mouse ? 1 : 0);
    // Connecting, centering and the microphone are offered only for AirPods aim, so they give up
    // their room in mouse mode.
    m_parts.connect->setVisible(!mouse);
    m_parts.centre->setVisible(!mouse);
    m_parts.microphone->setVisible(!mouse);
    m_parts.connect->setText(c.motionWanted() ? QStringLiteral("Reconnect") : QStringLiteral("Connect"));
    m_parts.connect->setEnabled(c.motionState() != "streaming");
    m_parts.centre->setText(c.centering() ? QStringLiteral("Centering…") : QStringLiteral("Center · C"));
    m_parts.centre->setEnabled(c.motionState() == "streaming" && !c.centering());
    // Listening is tested first, so it wins should a request be pending at the same time.
    m_parts.microphone->setText(c.audioState() == "listening" ? QStringLiteral("Microphone on")
            : c.isRequestingMic()                             ? QStringLiteral("Connecting…")
                                                              : QStringLiteral("Enable microphone"));
    m_parts.microphone->setEnabled(!c.isRequestingMic());
    m_parts.shoot->setVisible(s.hasStarted());
    // Visible from the start of the game but usable only while a duck is flying, so it does not
    // jump in and out of the row between ducks.
    m_parts.shoot->setEnabled(c.canFire() && !s.paused() && e.phase == Phase::flying);
    // Hidden under the same condition that keeps play() silent, when the switch would have no
    // audible effect. The setting itself is kept.
    m_parts.sound->setVisible(c.audioState() != "listening" && !c.isRequestingMic());
    if (m_parts.sound->isChecked() != s.soundEnabled())
        m_parts.sound->setChecked(s.soundEnabled());

    const bool audioFailed = c.audioState() == "error" || c.audioState() == "denied";
    m_parts.audioMessage->setVisible(audioFailed);
    if (audioFailed)
        m_parts.audioMessage->setText(QString::fromStdString(c.audioMessage()));

    // Shown only before the first start. Once a game runs, a lost aim pauses it and the card
    // carries the message.
    if (!c.canAim() && !s.hasStarted()) {
        m_parts.hint->setText(c.centering()
                ? QStringLiteral("Point at the center and hold the AirPod still.")
                : QStringLiteral("Connect and center your AirPod, or select Mouse to begin."));
        // No layout sizes this label, so it has to be fitted to each new text itself.
        m_parts.hint->adjustSize();
        m_parts.hint->show();
        placeHint();
    } else {
        m_parts.hint->hide();
    }
}

// A strip whose top is at y = 600 puts the hint at y = 576. Raising it keeps it above the board,
// which can reach into that space.
void DuckGameView::placeHint()
{
    // Resize events can call this before the strip exists.
    if (!m_strip)
        return;
    // Above the strip, anchored at its top-leading corner; it takes no room in the layout.
    m_parts.hint->move(m_strip->geometry().topLeft() - QPoint(0, 24));
    m_parts.hint->raise();
}

void DuckGameView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Theme::background());
}

void DuckGameView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeHint();
}

// The strip can move or grow while the view keeps its size, for instance when the microphone
// message appears, so its own events are followed too. The event is only observed and still
// reaches the strip.
bool DuckGameView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_strip && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeHint();
    return QWidget::eventFilter(watched, event);
}
