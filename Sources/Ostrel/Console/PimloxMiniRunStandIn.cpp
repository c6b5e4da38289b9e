// The console's host of a mini-game run until the mini-game screen's own host takes its place: one
// randomly seeded session per run, the checkpoint restored, the store routes, and the screen's
// handlers for leaving, aim-source changes, losing focus, quitting and the settings.
#include "Console/PimloxMiniRunStandIn.h"

#include "Console/PimloxGameScreenStandIn.h"
#include "Controller/ControllerModel.h"
#include "MiniGames/MiniGameSession.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QVBoxLayout>

#include <limits>

// Hosts one game session and ties it to its screen, the store and the controller. The constructor
// builds the session first, because the screen reads the score through a hook while it is being
// built. Afterwards the session's change signal refreshes the screen, while clicks and application
// events pause, resume or detach the session. Showing the run attaches the controller before
// starting or resuming, and hiding or destroying it detaches.
std::uint64_t PimloxMiniRunStandIn::drawSeed()
{
    // A uniform draw below 2^64 − 1, plus one: never 0.
    return QRandomGenerator::system()->bounded(std::numeric_limits<quint64>::max()) + 1;
}

MiniGameSession* PimloxMiniRunStandIn::makeSession(
    const MiniGameDefinition& game, const PimloxPending& run, PimloxStore* store, QObject* parent)
{
    auto* session = new MiniGameSession(game, drawSeed(), parent);
    // A rejected checkpoint leaves the fresh game, which the screen starts as new.
    if (run.checkpoint)
        (void)session->restoreCheckpoint(*run.checkpoint);
    // The store routes are set after the restore, so nothing the restore sets off can reach the
    // store through them.
    session->onCheckpoint = PimloxRunRoutes::checkpoint(store, run);
    session->onFinish = PimloxRunRoutes::finish(store, run);
    return session;
}

PimloxMiniRunStandIn::PimloxMiniRunStandIn(MiniGameDefinition game, PimloxRunContext context, QWidget* parent)
    : PimloxRunView(parent)
    , m_context(std::move(context))
{
    m_session = makeSession(game, m_context.run, m_context.store, this);
    // Wraps a host callback so that the session is detached before the host acts. The callback is
    // held by value, and this object is not touched after it runs, so the host may delete the run
    // from inside it.
    auto detachThen = [this](std::function<void()> next) {
        return [this, next] {
            if (m_session)
                m_session->detach();
            if (next)
                next();
        };
    };
    PimloxGameScreenStandIn::Hooks hooks;
    hooks.title = QString::fromStdString(game.title);
    hooks.status = [this] {
        if (!m_session)
            return QString();
        // A running game gives one line such as "SCORE 120"; a paused one adds its message on a
        // second line.
        QString text = QStringLiteral("SCORE %1").arg(m_session->state().score);
        if (m_session->paused())
            text += QStringLiteral("\n") + QString::fromStdString(m_session->pauseMessage());
        return text;
    };
    hooks.saveAndExit = detachThen(m_context.exit);
    hooks.settings = detachThen(m_context.configure);
    hooks.resume = [this] {
        if (m_session)
            m_session->resume();
    };
    m_screen = new PimloxGameScreenStandIn(hooks, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_screen);
    connect(m_session, &MiniGameSession::changed, m_screen, &PimloxGameScreenStandIn::refresh);

    if (m_context.controller) {
        // This pause applies even while the run is hidden, unlike the one for losing focus below.
        connect(m_context.controller, &ControllerModel::mouseModeChanged, this, [this] {
            if (m_session)
                m_session->pause(MiniGameSession::inputChangedMessage);
        });
        // Once aiming is ready, a game that has not started starts.
        connect(m_context.controller, &ControllerModel::readinessChanged, this, [this] {
            // The hasStarted test keeps later readiness changes from starting a game under way
            // again.
            if (m_shown && m_session && m_context.controller && m_context.controller->canAim()
                && !m_session->hasStarted())
                m_session->start();
        });
    }
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (m_shown && m_session && state != Qt::ApplicationActive)
            m_session->pause(MiniGameSession::pausedMessage);
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_session)
            m_session->pause(MiniGameSession::pausedMessage);
    });
}

MiniGameSession* PimloxMiniRunStandIn::session() const
{
    return m_session.data();
}

PimloxGameScreenStandIn* PimloxMiniRunStandIn::screen() const
{
    return m_screen.data();
}

PimloxMiniRunStandIn::~PimloxMiniRunStandIn()
{
    // The session is a child of this widget and outlives this body, so it can still be detached
    // here.
    if (m_session)
        m_session->detach();
}

void PimloxMiniRunStandIn::appear()
{
    m_shown = true;
    if (!m_session || !m_context.controller)
        return;
    m_session->attach(*m_context.controller);
    if (!m_session->hasStarted())
        m_session->start();
    else if (m_session->paused())
        m_session->resume();
}

void PimloxMiniRunStandIn::disappear()
{
    // Cleared before detaching, so a readiness change during the detach cannot start the game.
    m_shown = false;
    if (m_session)
        m_session->detach();
}

void PimloxMiniRunStandIn::setSettingsPresented(bool presented)
{
    const bool was = m_context.settingsPresented;
    m_context.settingsPresented = presented;
    // Only a change from open to closed attaches again; repeated false calls do nothing. The game
    // is not resumed here.
    if (was && !presented && m_session && m_context.controller)
        m_session->attach(*m_context.controller);
}
