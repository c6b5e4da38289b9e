// The screen of one running mini-game: header, playfield with its card, HUD, instructions and controller strip,
// and the run's life cycle on screen.
#include "MiniGames/MiniGameView.h"

#include "Common/RulesMath.h"
#include "Controller/ControllerModel.h"
#include "MiniGames/MiniGameCanvas.h"
#include "MiniGames/MiniGameSession.h"
#include "MiniGames/MiniGameViewParts.h"
#include "Shell/Fonts.h"
#include "Shell/GameInputBar.h"
#include "Shell/ShellControls.h"
#include "Shell/Theme.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

using minigameview::blackMono;

namespace {

QLabel* textLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    // Titles, instructions and messages come from game data, so plain text keeps characters such
    // as "<" from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// refresh() runs on every frame of a running game, so a label is touched only when its text really
// differs.
void setTextIfChanged(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

// One HUD value: a small label over a large value in the accent.
QWidget* hudMetric(const QString& label, QLabel*& value, const QColor& accent, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(textLabel(label, blackMono(8), Theme::white(0.5), box), 0, Qt::AlignLeft);
    // The label goes back through the reference parameter, empty for now, so that refresh() can
    // fill it on every later change.
    value = textLabel(QString(), blackMono(21), accent, box);
    column->addWidget(value, 0, Qt::AlignLeft);
    return box;
}

} // namespace

// Builds the widgets, wires the signals and fills the first texts, but neither attaches nor starts
// the session; appear() does that. The controller is held by reference and must outlive the view,
// while the session is held weakly, so handlers check it before use.
MiniGameView::MiniGameView(ControllerModel& controller, MiniGameSession& session, std::function<void()> configure,
    std::function<void()> exit, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_session(&session)
    , m_configure(std::move(configure))
    , m_exit(std::move(exit))
    , m_lastMouseMode(controller.mouseMode())
    , m_lastCanAim(controller.canAim())
    , m_lastApplicationState(QGuiApplication::applicationState())
{
    const MiniGameDefinition& game = session.game();
    const QColor accent = game.accent;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 12, 24, 20);
    column->setSpacing(12);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    m_parts.saveAndExit = new minigameview::BackButton(QStringLiteral("SAVE & EXIT"), this);
    connect(m_parts.saveAndExit, &QAbstractButton::clicked, this, [this] {
        // Detaching pauses a started, unfinished run, which hands over its checkpoint before the
        // host is asked to leave.
        if (m_session)
            m_session->detach();
        // The call goes through a local copy, so the function object survives even if the handler
        // destroys this view.
        if (auto exit = m_exit)
            exit();
    });
    header->addWidget(m_parts.saveAndExit, 0, Qt::AlignVCenter);
    m_parts.title = textLabel(QString::fromStdString(game.title), blackMono(17), accent, this);
    header->addWidget(m_parts.title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    m_parts.pause = controls::borderedButton(QStringLiteral("PAUSE"), controls::ControlSize::regular, this);
    m_parts.pause->setFont(blackMono(10));
    connect(m_parts.pause, &QPushButton::clicked, this, [this] {
        if (!m_session)
            return;
        // Both calls check the run themselves: resume() does nothing until the controller can aim
        // and is not centering, and pause() ignores a run that has not started or has finished.
        if (m_session->paused())
            m_session->resume();
        else
            m_session->pause(MiniGameSession::pausedMessage);
    });
    controls::bindKey(m_parts.pause, Qt::Key_P);
    header->addWidget(m_parts.pause, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // Playfield and HUD.
    m_parts.canvas = new MiniGameCanvas(game, session.state(), session.frameInput());
    m_parts.playfield = new minigameview::Playfield(m_parts.canvas, nullptr);
    m_parts.overlay = m_parts.playfield->overlay();
    m_parts.resume = m_parts.playfield->resumeButton();
    connect(m_parts.resume, &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->resume();
    });
    m_parts.playfield->onHover = [this](QPointF point, QSizeF size) { pointerMoved(point, size); };
    m_parts.playfield->onClick = [this](QPointF point, QSizeF size) { pointerClicked(point, size); };

    m_parts.hud = new minigameview::Hud(nullptr);
    auto* hudRow = new QHBoxLayout(m_parts.hud);
    hudRow->setContentsMargins(20, 12, 20, 12);
    hudRow->setSpacing(25);
    hudRow->addWidget(hudMetric(QStringLiteral("SCORE"), m_parts.score, accent, m_parts.hud), 0, Qt::AlignVCenter);
    hudRow->addWidget(hudMetric(QStringLiteral("LIVES"), m_parts.lives, accent, m_parts.hud), 0, Qt::AlignVCenter);
    // The equal stretches on both sides of the message keep SCORE and LIVES at the left and TIME
    // at the right, also while the message is hidden.
    hudRow->addStretch(1);
    m_parts.message = textLabel(QString(), blackMono(12), accent, m_parts.hud);
    hudRow->addWidget(m_parts.message, 0, Qt::AlignVCenter);
    hudRow->addStretch(1);
    hudRow->addWidget(hudMetric(QStringLiteral("TIME"), m_parts.time, accent, m_parts.hud), 0, Qt::AlignVCenter);

    m_parts.block = new minigameview::PlayfieldBlock(m_parts.playfield, m_parts.hud, accent, this);
    column->addWidget(m_parts.block, 1);

    m_parts.instructions = new minigameview::ClampedText(
        QString::fromStdString(game.instructions), Fonts::mono(11, Fonts::Weight::medium), Theme::white(0.7), 2, this);
    column->addWidget(m_parts.instructions);

    m_parts.inputBar = new GameInputBar(
        controller,
        [this] {
            // Same order as SAVE & EXIT: the run is paused and detached before the settings open.
            if (m_session)
                m_session->detach();
            if (auto configure = m_configure)
                configure();
        },
        this);
    column->addWidget(m_parts.inputBar);

    // refresh() must come first, because it gives the canvas the new state and aim that
    // showFrame() is then asked to show.
    connect(&session, &MiniGameSession::changed, this, [this] {
        refresh();
        m_parts.canvas->showFrame();
    });
    // Aim-source changes are looked at before readiness, so choosing Mouse before the start starts the run.
    connect(&controller, &ControllerModel::mouseModeChanged, this, &MiniGameView::controllerChanged);
    // One controller change may arrive through several of these signals; controllerChanged()
    // compares against remembered values, so repeats only refresh.
    connect(&controller, &ControllerModel::readinessChanged, this, &MiniGameView::controllerChanged);
    connect(&controller, &ControllerModel::changed, this, &MiniGameView::controllerChanged);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &MiniGameView::applicationStateChanged);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MiniGameView::applicationWillTerminate);
    refresh();
}

MiniGameView::~MiniGameView() = default;

void MiniGameView::appear()
{
    m_appeared = true;
    // Taking the current values first keeps a change made while the screen was away from counting
    // as a new one and pausing the run.
    m_lastMouseMode = m_controller.mouseMode();
    m_lastCanAim = m_controller.canAim();
    if (!m_session)
        return;
    // attach() has to precede start(), which refuses to run without a ready controller. If the
    // controller cannot aim yet, the run stays unstarted and controllerChanged() tries again once
    // it can.
    m_session->attach(m_controller);
    if (!m_session->hasStarted())
        m_session->start();
    refresh();
}

void MiniGameView::disappear()
{
    // Cleared before detaching, so a controller signal arriving from then on refreshes the screen
    // but neither pauses nor starts the run.
    m_appeared = false;
    if (m_session)
        m_session->detach();
}

void MiniGameView::controllerChanged()
{
    if (m_appeared && m_session) {
        const bool mouseMode = m_controller.mouseMode();
        if (mouseMode != m_lastMouseMode) {
            // Stored before pausing, because pause() calls into the controller and the checkpoint
            // handler; a signal coming back from there then sees no change and cannot pause twice.
            m_lastMouseMode = mouseMode;
            m_session->pause(MiniGameSession::inputChangedMessage);
        }
        const bool canAim = m_controller.canAim();
        if (canAim != m_lastCanAim) {
            m_lastCanAim = canAim;
            // The session is checked again because the pause above runs outside handlers. Only the
            // turn from unable to able to aim starts a run, and a paused one is left for the
            // player to resume.
            if (canAim && m_session && !m_session->hasStarted())
                m_session->start();
        }
    }
    refresh();
}

void MiniGameView::applicationStateChanged(Qt::ApplicationState state)
{
    // Only leaving the active state pauses: active to inactive does, a following inactive to
    // hidden does not. Coming back never resumes by itself.
    const bool leftActive = m_lastApplicationState == Qt::ApplicationActive && state != Qt::ApplicationActive;
    m_lastApplicationState = state;
    if (leftActive && m_session)
        m_session->pause(MiniGameSession::pausedMessage);
}

void MiniGameView::applicationWillTerminate()
{
    if (m_session)
        m_session->pause(MiniGameSession::pausedMessage);
}

void MiniGameView::pointerMoved(QPointF point, QSizeF size)
{
    // Maps widget points to the controller's -1 to 1 range: x = 720 in a width of 960 gives 0.5,
    // which the session turns back into 0.75 of the playfield. The lower bound of 1 avoids
    // dividing by zero for an empty size.
    m_controller.mouseMoved(
        2 * point.x() / std::max(size.width(), 1.0) - 1, 2 * point.y() / std::max(size.height(), 1.0) - 1);
}

void MiniGameView::pointerClicked(QPointF point, QSizeF size)
{
    if (!m_controller.mouseMode() || !m_session || m_session->paused())
        return;
    // The aim moves to the click first, so the shot does not use the position of an earlier hover
    // event.
    pointerMoved(point, size);
    m_controller.fire(std::nullopt);
}

QString MiniGameView::scoreText(std::int64_t score)
{
    // Six digits are a minimum, not a limit: 1250 gives "001250" and 1234567 keeps all seven. The
    // buffer holds the longest 64-bit value with its sign.
    char text[32];
    std::snprintf(text, sizeof text, "%06lld", static_cast<long long>(score));
    return QString::fromLatin1(text);
}

QString MiniGameView::livesText(std::int64_t lives)
{
    // One diamond per life, so -1 shows nothing and 12 shows eight; the clamp also keeps the
    // narrowing to int in range.
    const std::int64_t shown = std::clamp<std::int64_t>(lives, 0, maxLivesShown);
    return QString(QChar(0x25C6)).repeated(int(shown));
}

QString MiniGameView::timeText(const MiniState& state)
{
    // Rounding up keeps "00" for when the time is really gone: with a duration of 60 and 12.3
    // elapsed, 47.7 becomes "48". An overrun is clamped to zero.
    const double left = std::ceil(state.duration - state.elapsed);
    // NaN counts as no time left; the conversion saturates.
    const std::int64_t seconds = std::max<std::int64_t>(rules::toInt64(rules::clamp(left, 0.0, 1e15, 0.0)), 0);
    char text[32];
    std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(seconds));
    return QString::fromLatin1(text);
}

bool MiniGameView::cardShown() const
{
    // Asks whether the card would show if the playfield did, so the answer holds even while the
    // window itself is hidden.
    return m_parts.overlay->isVisibleTo(m_parts.playfield);
}

QString MiniGameView::cardTitle() const
{
    return m_parts.overlay->title();
}

QString MiniGameView::cardText() const
{
    return m_parts.overlay->text();
}

void MiniGameView::refresh()
{
    if (!m_session)
        return;
    const MiniGameSession& s = *m_session;
    const MiniState& state = s.state();
    const bool started = s.hasStarted();
    const bool paused = s.paused();
    // The same test the session applies before starting or resuming, taken from the controller
    // directly so that it also works while the session is detached.
    const bool ready = m_controller.canAim() && !m_controller.centering();

    const QString pauseTitle = paused ? QStringLiteral("RESUME") : QStringLiteral("PAUSE");
    if (m_parts.pause->text() != pauseTitle)
        m_parts.pause->setText(pauseTitle);
    m_parts.pause->setEnabled(started && ready);

    m_parts.canvas->setState(state);
    const AimPoint aim = m_controller.aim();
    // Reads the view's own controller instead of frameInput(), which falls back to the centre when
    // the session is detached.
    m_parts.canvas->setInput(MiniInput { (aim.x + 1) * 0.5, (aim.y + 1) * 0.5 });

    // A finished run that was not paused shows no card, since it counts as started.
    const bool card = paused || !started;
    m_parts.playfield->showCard(card, paused ? QString::fromLatin1(pausedTitle) : QString::fromLatin1(readyTitle),
        paused ? QString::fromStdString(s.pauseMessage()) : QString::fromLatin1(readyText), started);
    m_parts.resume->setEnabled(ready);

    setTextIfChanged(m_parts.score, scoreText(state.score));
    setTextIfChanged(m_parts.lives, livesText(state.lives));
    setTextIfChanged(m_parts.message, QString::fromStdString(state.message));
    // Compared in the run's own elapsed time, which the session does not step while paused, so a
    // message stays up through a pause.
    m_parts.message->setVisible(state.elapsed < state.messageUntil);
    setTextIfChanged(m_parts.time, timeText(state));

    m_parts.inputBar->setGame(true, started && !paused, QString::fromStdString(s.game().actionLabel));
}

void MiniGameView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}
