// The screen of one saloon shootout run: header, the saloon with its cards, the HUD and the
// controller strip, and the run's lifecycle hooks.
#include "Western/WesternGameView.h"

#include "Controller/ControllerModel.h"
#include "Platform/HostClock.h"
#include "Shell/ControllerViewParts.h"
#include "Shell/Fonts.h"
#include "Shell/GameInputBar.h"
#include "Shell/Icons.h"
#include "Shell/ShellControls.h"
#include "Shell/Theme.h"
#include "Western/WesternGameSession.h"
#include "Western/WesternGameViewParts.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

using Phase = WesternEngine::Phase;

// Both the Pause button and the loss of application focus pass this text to the session's pause().
const char* const gamePaused = "Game paused";
// Passed to pause() when the aim source changes during a run; the player then resumes from the
// card.
const char* const inputChanged = "Input changed. Resume when your aim is ready.";

// The weight is raised to Black after Fonts::mono() has built the font, since that call sets a
// weight of its own.
QFont heavyMono(double size, double tracking = 0)
{
    QFont f = Fonts::mono(size, Fonts::Weight::bold, tracking);
    f.setWeight(QFont::Black);
    return f;
}

QLabel* caption(const QString& text, QWidget* parent)
{
    return shellparts::label(text, Fonts::mono(9, Fonts::Weight::semibold, 1), Theme::white(0.5), parent);
}

// Writes only a text that differs. refresh() runs on every controller notice and session change,
// so most of its calls end at this comparison.
void setText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

void setText(QPushButton* button, const QString& text)
{
    if (button->text() != text)
        button->setText(text);
}

// Pads with zeros to six digits and never cuts: 1250 gives "001250", 1234567 is printed whole. A
// 64-bit number needs at most 20 characters, so 32 bytes hold it with its end mark. The cast makes
// the argument match %lld on platforms where std::int64_t is a plain long.
QString scoreText(std::int64_t score)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%06lld", static_cast<long long>(score));
    return QString::fromLatin1(buffer);
}

QIcon chevronIcon(const QColor& colour)
{
    QPixmap pixmap(QSize(24, 24));
    // 24 device pixels at ratio 2 make a 12 by 12 drawing area. The ratio has to be set before the
    // painter opens, as the painter takes its scale from it.
    pixmap.setDevicePixelRatio(2.0);
    // A new pixmap holds undefined pixels, so it is cleared before the strokes go on.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    saloonart::paintChevronLeft(p, QRectF(0, 0, 12, 12), colour);
    return QIcon(pixmap);
}

// A large prominent button: the card's action.
QPushButton* largeProminent(const QString& text, QWidget* parent)
{
    auto* b = controls::prominentButton(text, Theme::orange(), parent);
    b->setFont(Fonts::font(15, Fonts::Weight::medium));
    b->setFixedHeight(34);
    b->setMinimumWidth(140);
    return b;
}

} // namespace

// Builds the header, board and input bar first, then connects the signals, then calls refresh().
// That order matters: refresh() uses the widgets in m_parts without null checks, so none of them
// may still be missing when the first notice arrives. The run itself does not start here but in
// appear().
WesternGameView::WesternGameView(ControllerModel& controller, WesternGameSession& session,
    std::function<void()> configure, std::function<void()> backToGames, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_session(session)
    , m_configure(std::move(configure))
    , m_backToGames(std::move(backToGames))
{
    // Set before the children are made; those without a font of their own inherit it.
    setFont(Fonts::font(11));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(makeHeader());
    // The stretch gives the board the height that the header and the input bar leave over.
    column->addWidget(makeBoard(), 1);

    m_parts.inputBar = new GameInputBar(
        m_controller,
        [this] {
            // Copied: the host may close this screen while configuring.
            if (auto configure = m_configure)
                configure();
        },
        this);
    column->addWidget(m_parts.inputBar);

    // refresh() ends by asking the playfield's pacer for a repaint; showFrame() then reports a
    // frame to that pacer. Controller notices take the other path, through controllerChanged(),
    // and only ask for the repaint.
    connect(&m_session, &WesternGameSession::changed, this, [this] {
        refresh();
        m_parts.playfield->showFrame();
    });
    // The three signals share one slot, which compares the controller with the remembered values.
    // It therefore does not matter which signal brings a change or how many arrive for it.
    connect(&m_controller, &ControllerModel::mouseModeChanged, this, &WesternGameView::controllerChanged);
    connect(&m_controller, &ControllerModel::readinessChanged, this, &WesternGameView::controllerChanged);
    connect(&m_controller, &ControllerModel::changed, this, &WesternGameView::controllerChanged);
    // With this screen as the receiver, Qt drops the connection when the screen is destroyed,
    // although the application object lives on.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &WesternGameView::applicationStateChanged);
    rememberController();
    refresh();
}

WesternGameView::~WesternGameView() = default;

// Builds the top row and stores its live widgets in m_parts for refresh(). The stretch after the
// title pushes the sound switch and the pause button to the right edge.
QWidget* WesternGameView::makeHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    // A doubled ampersand shows one; a single one would mark a mnemonic.
    auto* back = new QPushButton(QStringLiteral("SAVE && EXIT"), header);
    back->setIcon(chevronIcon(Theme::muted()));
    back->setIconSize(QSize(12, 12));
    back->setFont(Fonts::font(11));
    back->setFlat(true);
    // Neither Tab nor a click moves the keyboard focus here, so Space cannot leave the run by
    // accident.
    back->setFocusPolicy(Qt::NoFocus);
    back->setCursor(Qt::PointingHandCursor);
    back->setStyleSheet(QStringLiteral("QPushButton { color: rgb(%1,%2,%3); background: transparent; border: none;"
                                       " padding: 0; }")
                            .arg(Theme::muted().red())
                            .arg(Theme::muted().green())
                            .arg(Theme::muted().blue()));
    // The session is detached while this screen still exists. The callback is called through a
    // copy because the host may destroy the screen, and m_backToGames with it, during the call;
    // nothing after leave() touches a member.
    connect(back, &QPushButton::clicked, this, [this] {
        m_session.detach();
        if (auto leave = m_backToGames)
            leave();
    });
    m_parts.back = back;
    row->addWidget(back, 0, Qt::AlignVCenter);

    m_parts.title = shellparts::label(QStringLiteral("SALOON SHOOTOUT"), heavyMono(17, 0.5), Theme::primary(), header);
    row->addWidget(m_parts.title, 0, Qt::AlignVCenter);
    row->addStretch(1);

    // The header's own 11-point font labels its switch and its button too.
    m_parts.sound = new controls::ToggleSwitch(QStringLiteral("Sound"), 11, header);
    m_parts.sound->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The comparison keeps a toggle that already matches the session from being written back to
    // it.
    connect(m_parts.sound, &QAbstractButton::toggled, this, [this](bool on) {
        if (on != m_session.soundEnabled())
            m_session.setSoundEnabled(on);
    });
    row->addWidget(m_parts.sound, 0, Qt::AlignVCenter);

    m_parts.pause = controls::borderedButton(QStringLiteral("Pause"), controls::ControlSize::regular, header);
    m_parts.pause->setFont(Fonts::font(11));
    // The state is read at the click, so one button serves both ways. refresh() swaps its label
    // and disables it before the start, after the game is over and while aiming is not ready.
    connect(m_parts.pause, &QPushButton::clicked, this, [this] {
        if (m_session.paused())
            m_session.resume();
        else
            m_session.pause(gamePaused);
    });
    controls::bindKey(m_parts.pause, Qt::Key_P);
    row->addWidget(m_parts.pause, 0, Qt::AlignVCenter);
    return header;
}

// Stacks the saloon: playfield and overlay share one rectangle inside the picture area, the HUD
// sits below them, and the outline lies over the whole board. The overlay is created after the
// playfield because later siblings are drawn on top.
QWidget* WesternGameView::makeBoard()
{
    auto* board = new SaloonBoard(this);
    board->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(board);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* area = new SaloonPictureArea(board);
    m_parts.playfield = new WesternPlayfield(m_controller, m_session, area);

    auto* overlay = new SaloonOverlay(area);
    auto* overlayLayout = new QVBoxLayout(overlay);
    overlayLayout->setContentsMargins(16, 16, 16, 16);
    auto* card = new SaloonCard(overlay);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(32, 32, 32, 32);
    cardColumn->setSpacing(18);
    // Title, subtitle and button start empty. refresh() fills them for the paused and the finished
    // game, and cardAction() decides what the button does.
    m_parts.cardTitle = shellparts::label(QString(), heavyMono(30), Theme::orange(), card);
    m_parts.cardTitle->setAlignment(Qt::AlignCenter);
    m_parts.cardSubtitle = shellparts::label(QString(), Fonts::font(13), Theme::primary(), card, true);
    m_parts.cardSubtitle->setAlignment(Qt::AlignCenter);
    m_parts.cardButton = largeProminent(QString(), card);
    connect(m_parts.cardButton, &QPushButton::clicked, this, &WesternGameView::cardAction);
    cardColumn->addWidget(m_parts.cardTitle, 0, Qt::AlignHCenter);
    cardColumn->addWidget(m_parts.cardSubtitle, 0, Qt::AlignHCenter);
    cardColumn->addWidget(m_parts.cardButton, 0, Qt::AlignHCenter);
    // Equal stretches above and below keep the card in the vertical middle of the overlay.
    overlayLayout->addStretch(1);
    overlayLayout->addWidget(card, 0, Qt::AlignHCenter);
    overlayLayout->addStretch(1);
    m_parts.overlay = overlay;
    overlay->hide();

    // The area places both layers itself, without a layout, so they always cover the same box.
    area->setLayers(m_parts.playfield, overlay);
    column->addWidget(area, 1);
    column->addWidget(makeHud(board));

    // The outline is in no layout, as it has to overlap the picture and the HUD; the event filter
    // below gives it its size.
    auto* outline = new SaloonBoardOutline(board);
    outline->raise();
    // The outline follows the board's size.
    class Follow : public QObject
    {
    public:
        // The filter is a child of the outline and is deleted with it, so m_outline cannot outlive
        // its target.
        Follow(QWidget* board, QWidget* outline)
            : QObject(outline)
            , m_outline(outline)
        {
            board->installEventFilter(this);
        }
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // When a resize event is delivered the widget already has its new size, so rect() is
            // the new one.
            if (event->type() == QEvent::Resize) {
                m_outline->setGeometry(static_cast<QWidget*>(watched)->rect());
                m_outline->raise();
            }
            // Returning false lets the event go on to the board, whose own layout still needs it.
            return false;
        }

    private:
        QWidget* m_outline;
    };
    // No pointer is kept: the outline owns the filter. It is installed before the board is first
    // laid out, so that first resize already sizes the outline.
    new Follow(board, outline);
    return board;
}

// Builds the HUD row from left to right: revolver, reload, lives, then after a stretch round and
// score. The texts given here are only starting values; the constructor's refresh() replaces them
// from the engine.
QWidget* WesternGameView::makeHud(QWidget* parent)
{
    auto* hud = new QWidget(parent);
    auto* row = new QHBoxLayout(hud);
    row->setContentsMargins(22, 15, 22, 15);
    row->setSpacing(22);

    // Revolver group.
    auto* revolver = new QWidget(hud);
    auto* revolverRow = new QHBoxLayout(revolver);
    revolverRow->setContentsMargins(0, 0, 0, 0);
    revolverRow->setSpacing(12);
    m_parts.cylinder = new RevolverCylinder(revolver);
    m_parts.cylinder->setFixedSize(76, 76);
    revolverRow->addWidget(m_parts.cylinder, 0, Qt::AlignVCenter);
    auto* revolverText = new QVBoxLayout;
    revolverText->setSpacing(6);
    revolverText->addWidget(caption(QStringLiteral("REVOLVER"), revolver));
    auto* count = new QHBoxLayout;
    count->setSpacing(3);
    const QFont ammoFont = Fonts::mono(28, Fonts::Weight::bold);
    const QFont ofFont = Fonts::mono(13, Fonts::Weight::medium);
    m_parts.ammo = shellparts::label(QStringLiteral("6"), ammoFont, Theme::orange(), revolver);
    m_parts.ammoOf = shellparts::label(QStringLiteral("/ 6"), ofFont, Theme::muted(), revolver);
    // Both sit on one baseline: lift the small text by the difference of the descents.
    const int lift = QFontMetrics(ammoFont).descent() - QFontMetrics(ofFont).descent();
    // With descents of 8 and 4 the small label gets a bottom margin of 4, which lifts its baseline
    // to that of the large one. The lower bound of 0 keeps the margin from going negative if the
    // small font has the deeper descent.
    m_parts.ammoOf->setContentsMargins(0, 0, 0, std::max(0, lift));
    count->addWidget(m_parts.ammo, 0, Qt::AlignBottom);
    count->addWidget(m_parts.ammoOf, 0, Qt::AlignBottom);
    count->addStretch(1);
    revolverText->addLayout(count);
    revolverRow->addLayout(revolverText);
    m_parts.revolverGroup = revolver;
    row->addWidget(revolver, 0, Qt::AlignVCenter);

    // Reload column.
    auto* reload = new QWidget(hud);
    // The fixed width keeps the lives column in place when the hint changes length or the progress
    // bar is hidden.
    reload->setFixedWidth(170);
    auto* reloadColumn = new QVBoxLayout(reload);
    reloadColumn->setContentsMargins(0, 0, 0, 0);
    reloadColumn->setSpacing(6);
    m_parts.reload = controls::prominentButton(QStringLiteral("Reload · R"), Theme::orange(), reload);
    m_parts.reload->setIcon(Icons::icon(Icons::Symbol::arrowClockwise, 13, Qt::black));
    m_parts.reload->setIconSize(QSize(13, 13));
    // Passes the host clock's current time with the request. The controller, not the session, is
    // asked to reload, and refresh() shows the result once it reports a change.
    connect(m_parts.reload, &QPushButton::clicked, this, [this] { m_controller.reload(HostClock::seconds(), false); });
    controls::bindKey(m_parts.reload, Qt::Key_R);
    reloadColumn->addWidget(m_parts.reload, 0, Qt::AlignLeft);
    m_parts.reloadHint = shellparts::label(QString(), Fonts::font(9), Theme::muted(), reload);
    reloadColumn->addWidget(m_parts.reloadHint, 0, Qt::AlignLeft);
    m_parts.reloadProgress = new QProgressBar(reload);
    // QProgressBar counts in whole numbers, so refresh() scales the 0 to 1 progress by 1000. That
    // is about seven steps for each of the bar's 145 pixels, enough for smooth movement.
    m_parts.reloadProgress->setRange(0, 1000);
    m_parts.reloadProgress->setTextVisible(false);
    m_parts.reloadProgress->setFixedSize(145, 4);
    m_parts.reloadProgress->setStyleSheet(
        QStringLiteral("QProgressBar { background: rgba(255,255,255,0.15); border: none; border-radius: 2px; }"
                       "QProgressBar::chunk { background: rgb(%1,%2,%3); border-radius: 2px; }")
            .arg(Theme::orange().red())
            .arg(Theme::orange().green())
            .arg(Theme::orange().blue()));
    reloadColumn->addWidget(m_parts.reloadProgress, 0, Qt::AlignLeft);
    row->addWidget(reload, 0, Qt::AlignVCenter);

    // Lives column.
    auto* lives = new QWidget(hud);
    auto* livesColumn = new QVBoxLayout(lives);
    livesColumn->setContentsMargins(0, 0, 0, 0);
    livesColumn->setSpacing(8);
    livesColumn->addWidget(caption(QStringLiteral("LIVES"), lives), 0, Qt::AlignLeft);
    m_parts.hearts = new SaloonHearts(lives);
    // Set here because setLives() returns early for a count it already holds and would then leave
    // the widget without a name.
    m_parts.hearts->setAccessibleName(QStringLiteral("Lives: 3 of 3"));
    livesColumn->addWidget(m_parts.hearts, 0, Qt::AlignLeft);
    m_parts.livesGroup = lives;
    row->addWidget(lives, 0, Qt::AlignVCenter);

    row->addStretch(1);

    // Round column.
    auto* round = new QWidget(hud);
    auto* roundColumn = new QVBoxLayout(round);
    roundColumn->setContentsMargins(0, 0, 0, 0);
    roundColumn->setSpacing(6);
    m_parts.roundCaption = caption(QStringLiteral("ROUND 1"), round);
    m_parts.roundProgress
        = shellparts::label(QStringLiteral("0 / 12"), Fonts::mono(18, Fonts::Weight::medium), Theme::primary(), round);
    roundColumn->addWidget(m_parts.roundCaption, 0, Qt::AlignRight);
    roundColumn->addWidget(m_parts.roundProgress, 0, Qt::AlignRight);
    row->addWidget(round, 0, Qt::AlignVCenter);

    // Score column.
    auto* score = new QWidget(hud);
    auto* scoreColumn = new QVBoxLayout(score);
    scoreColumn->setContentsMargins(0, 0, 0, 0);
    scoreColumn->setSpacing(6);
    m_parts.scoreCaption = caption(QStringLiteral("SCORE"), score);
    m_parts.score = shellparts::label(scoreText(0), Fonts::mono(24, Fonts::Weight::bold), Theme::orange(), score);
    scoreColumn->addWidget(m_parts.scoreCaption, 0, Qt::AlignRight);
    scoreColumn->addWidget(m_parts.score, 0, Qt::AlignRight);
    row->addWidget(score, 0, Qt::AlignVCenter);
    return hud;
}

// Asks only the session and its engine. The controller's aim and reload state play no part;
// refresh() hands the answer to the input bar for its Fire button.
bool WesternGameView::canShoot() const
{
    const WesternEngine& e = m_session.engine();
    return !m_session.paused() && e.phase == Phase::playing && e.remainingAmmo >= 1 && e.lives >= 1;
}

// The first match wins, so the order carries meaning. The returning phase is part of a reload and
// has to be tested before the general reloading case, which would otherwise hide it.
QString WesternGameView::reloadHelp() const
{
    if (m_controller.isReloading() && m_controller.reloadPhase() == ReloadGestureDetector::Phase::returning)
        return QStringLiteral("Return to the starting position");
    if (m_controller.isReloading())
        return QStringLiteral("Twist to about 90°");
    // Mouse mode comes before the gesture setting, so a mouse player is told to press R even while
    // gesture reload is enabled.
    if (m_controller.mouseMode())
        return QStringLiteral("Press R to reload");
    if (m_controller.gestureReloadEnabled())
        return QStringLiteral("Twist 90° and return to reload");
    return QStringLiteral("Gesture off · press R");
}

// Copies the present state of session and controller into the widgets. It changes nothing in the
// game, keeps no state of its own and can be called at any time and any number of times once the
// widgets exist.
void WesternGameView::refresh()
{
    const WesternEngine& e = m_session.engine();
    const ControllerModel& c = m_controller;
    // Gates both ways to resume, the header's button and the card's: a run cannot continue while
    // there is no aim or the centre is still being taken.
    const bool ready = c.canAim() && !c.centering();

    // Header.
    const bool microphoneBusy = c.audioState() == "listening" || c.isRequestingMic();
    m_parts.sound->setVisible(!microphoneBusy);
    if (m_parts.sound->isChecked() != m_session.soundEnabled()) {
        // Without the blocker, setting the switch from the session would emit toggled() and run
        // the handler meant for the player's clicks. The blocker also silences any repaint tied to
        // that signal, hence the explicit update().
        const QSignalBlocker block(m_parts.sound);
        m_parts.sound->setChecked(m_session.soundEnabled());
        m_parts.sound->update();
    }
    setText(m_parts.pause, m_session.paused() ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    m_parts.pause->setEnabled(m_session.hasStarted() && e.phase != Phase::gameOver && ready);

    // Card.
    if (m_session.paused()) {
        setText(m_parts.cardTitle, QStringLiteral("PAUSED"));
        setText(m_parts.cardSubtitle, QString::fromStdString(m_session.pauseMessage()));
        setText(m_parts.cardButton, QStringLiteral("Resume"));
    } else if (e.phase == Phase::gameOver) {
        setText(m_parts.cardTitle, QStringLiteral("GAME OVER"));
        setText(m_parts.cardSubtitle,
            QStringLiteral("%1 points · %2 bandits · Round %3").arg(e.score).arg(e.hits).arg(e.round));
        setText(m_parts.cardButton, QStringLiteral("BACK TO CONSOLE"));
    }
    // One line when it fits the picture, wrapped only beyond that.
    const int natural = QFontMetrics(m_parts.cardSubtitle->font()).horizontalAdvance(m_parts.cardSubtitle->text()) + 4;
    // A text of 300 pixels asks for 304. In a playfield 800 wide the limit is 640, so it stays on
    // one line; at 400 wide the limit is 240 and it wraps. The 160 taken off covers the 96 pixels
    // of overlay and card margins and leaves room beside the card. The floor of 120 holds while
    // the playfield is still tiny.
    m_parts.cardSubtitle->setMinimumWidth(std::min(natural, std::max(120, m_parts.playfield->width() - 160)));
    m_parts.overlay->setVisible(m_session.paused() || e.phase == Phase::gameOver);
    m_parts.cardButton->setEnabled(ready);

    // HUD.
    m_parts.cylinder->setRemainingAmmo(e.remainingAmmo);
    setText(m_parts.ammo, QString::number(e.remainingAmmo));
    m_parts.revolverGroup->setAccessibleName(QStringLiteral("Revolver: %1 of 6 rounds").arg(e.remainingAmmo));
    setText(m_parts.reload, c.isReloading() ? QStringLiteral("Reloading…") : QStringLiteral("Reload · R"));
    // The session has to allow a reload, none may be running, and the aim has to be ready. The R
    // key is bound to this same button.
    m_parts.reload->setEnabled(m_session.canReload() && !c.isReloading() && c.canAim() && !c.centering());
    setText(m_parts.reloadHint, reloadHelp());
    shellparts::setColour(m_parts.reloadHint, c.isReloading() ? Theme::orange() : Theme::muted());
    m_parts.reloadProgress->setVisible(c.isReloading());
    // Clamped before scaling, as QProgressBar ignores values outside its range: 0.25 gives 250,
    // 1.3 gives 1000.
    m_parts.reloadProgress->setValue(int(std::clamp(c.reloadProgress(), 0.0, 1.0) * 1000));
    m_parts.hearts->setLives(e.lives);
    setText(m_parts.roundCaption, QStringLiteral("ROUND %1").arg(e.round));
    // The count is capped so the text never passes the round's size. The 12 is written out in the
    // text and has to agree with charactersPerRound.
    setText(m_parts.roundProgress,
        QStringLiteral("%1 / 12").arg(std::min<std::int64_t>(e.resolvedInRound, WesternEngine::charactersPerRound)));
    // A combo takes over the caption from 2 on and its shown factor stops at 5: a combo of 1 reads
    // SCORE, 3 reads ×3, 8 reads ×5.
    setText(m_parts.scoreCaption,
        e.combo >= 2 ? QStringLiteral("COMBO ×%1").arg(std::min<std::int64_t>(e.combo, 5)) : QStringLiteral("SCORE"));
    setText(m_parts.score, scoreText(e.score));

    m_parts.inputBar->setGame(true, canShoot(), QStringLiteral("Fire"));
    m_parts.playfield->refresh();
}

// Takes the baseline that controllerChanged() compares with. appear() calls it again, so a change
// made while the screen was away does not count as a new one.
void WesternGameView::rememberController()
{
    m_seenMouseMode = m_controller.mouseMode();
    m_seenCanAim = m_controller.canAim();
    m_seenAudioState = m_controller.audioState();
}

// Acts on changes, not on states: each value is compared with the remembered one. Before appear()
// and after disappear() only the widgets are refreshed.
void WesternGameView::controllerChanged()
{
    if (m_appeared) {
        // The aim source first: choosing Mouse before the start then starts the game instead of
        // pausing it, whichever notice arrives first.
        if (m_controller.mouseMode() != m_seenMouseMode) {
            // Stored before pause() is called, so a notice raised during that call finds no
            // difference and does not pause again. The two blocks below keep the same order.
            m_seenMouseMode = m_controller.mouseMode();
            m_session.pause(inputChanged);
        }
        if (m_controller.canAim() != m_seenCanAim) {
            m_seenCanAim = m_controller.canAim();
            // Only gaining the aim starts a run, and only one that has not started. Losing it is
            // just remembered here; refresh() then disables the buttons.
            if (m_seenCanAim && !m_session.hasStarted())
                m_session.start();
        }
        if (m_controller.audioState() != m_seenAudioState) {
            m_seenAudioState = m_controller.audioState();
            // Game sounds are cut off once the microphone is listening or being requested.
            if (m_seenAudioState == "listening" || m_controller.isRequestingMic())
                m_session.sound().stop();
        }
    }
    refresh();
}

void WesternGameView::applicationStateChanged(Qt::ApplicationState state)
{
    // Every state but active pauses the run. Coming back does not resume it; the player does that
    // from the card or the header.
    if (m_appeared && state != Qt::ApplicationActive)
        m_session.pause(gamePaused);
}

void WesternGameView::cardAction()
{
    if (m_session.paused()) {
        m_session.resume();
        return;
    }
    if (m_session.engine().phase == Phase::gameOver) {
        // Called through a copy, as the screen may be gone when the call returns. This path does
        // not detach the session itself; disappear() does when the host takes the screen away.
        if (auto leave = m_backToGames)
            leave();
    }
}

// A repeated call changes nothing. A run that has already started is attached but not started
// again, so it keeps its progress.
void WesternGameView::appear()
{
    if (m_appeared)
        return;
    // Set before attach() and start(), so controller notices raised during them already reach the
    // hooks.
    m_appeared = true;
    // Has to come before attach(): changes that attaching sets off are then seen as changes.
    rememberController();
    m_session.attach(&m_controller);
    if (!m_session.hasStarted())
        m_session.start();
    refresh();
}

void WesternGameView::disappear()
{
    if (!m_appeared)
        return;
    // Cleared first, so notices raised while detaching no longer pause or start the run.
    m_appeared = false;
    // After SAVE && EXIT the session has already been detached once, so detach() has to accept a
    // second call.
    m_session.detach();
    refresh();
}
