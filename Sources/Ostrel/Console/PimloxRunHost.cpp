// The console's hosts of a drawn game's run: one game session per run, its checkpoint restored,
// its checkpoints and final score routed to the store only while the store's drawn game is still
// this run, and its link to the controller kept in step with the setup sheet and the program's end.
#include "Console/PimloxRunHost.h"

#include "Console/PimloxMiniRun.h"
#include "Console/PimloxStore.h"
#include "Controller/ControllerModel.h"
#include "DuckHunt/DuckGameSession.h"
#include "DuckHunt/DuckGameView.h"
#include "MiniGames/MiniGameLibrary.h"
#include "Platform/UserDefaults.h"
#include "Western/WesternGameSession.h"
#include "Western/WesternGameView.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr const char* gamePaused = "Game paused";

UserDefaults& bestScoresOf(const PimloxRunContext& context)
{
    // A context without its own best scores falls back to the program's standard defaults.
    return context.bestScores ? *context.bestScores : UserDefaults::standard();
}

// Lets the child take up the whole owner, which must not have a layout yet.
void fill(QWidget* owner, QWidget* child)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child);
}

// The host resumes a restored (paused) game on the next turn, once the screen has attached it; a
// controller that is not ready leaves it waiting, and a game that let go of the controller in the
// meantime (the setup sheet opened) stays paused.
template <class Session> QTimer* resumeNextTurn(QObject* context, Session* session)
{
    // The session can be gone by the time the timer fires, so the handler holds it weakly and
    // checks it first.
    QPointer<Session> guard(session);
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, context, [guard, timer] {
        // Deletion is deferred because the timer is still delivering its signal and owns the
        // handler that is running.
        timer->deleteLater();
        if (guard && guard->paused() && guard->controller())
            guard->resume();
    });
    // A zero timeout fires only after control is back in the event loop, never inside this call,
    // which leaves the caller time to cancel it.
    timer->start(0);
    return timer;
}

// Stopping keeps a due resume from firing before the deferred deletion takes place. A null timer
// is accepted, so repeated calls do no harm.
void cancel(QPointer<QTimer>& timer)
{
    if (timer) {
        timer->stop();
        timer->deleteLater();
    }
    timer = nullptr;
}

} // namespace

std::function<void(const std::vector<std::uint8_t>&)> PimloxRunRoutes::checkpoint(
    PimloxStore* store, const PimloxPending& run)
{
    // The route copies the run's id and holds the store weakly, so it may outlive both arguments.
    // The store compares the id with its pending run and ignores the bytes if they differ.
    QPointer<PimloxStore> weak(store);
    const PimloxUuid id = run.id;
    return [weak, id](const std::vector<std::uint8_t>& bytes) {
        if (weak)
            weak->saveCheckpoint(id, bytes);
    };
}

std::function<void(std::int64_t)> PimloxRunRoutes::finish(PimloxStore* store, const PimloxPending& run)
{
    // A second report for the same run is dropped too, because the first one clears the store's
    // pending run.
    QPointer<PimloxStore> weak(store);
    const PimloxUuid id = run.id;
    return [weak, id](std::int64_t score) {
        if (weak)
            weak->finish(id, score);
    };
}

// ---- The shooting games

namespace {

// The two sessions take the controller differently, one by reference and one by pointer. These
// overloads hide that from the shared template.
void attachTo(DuckGameSession& session, ControllerModel& controller)
{
    session.attach(controller);
}

void attachTo(WesternGameSession& session, ControllerModel& controller)
{
    session.attach(&controller);
}

} // namespace

template <class Session, class Screen>
Session* PimloxShootingRun<Session, Screen>::makeSession(
    const PimloxPending& run, PimloxStore* store, UserDefaults& bestScores, QObject* parent)
{
    auto* session = new Session(bestScores, parent);
    if (run.checkpoint)
        (void)session->restoreCheckpoint(*run.checkpoint);
    // The routes are set after the restore, so nothing the session might report while restoring
    // can reach the store.
    session->onCheckpoint = PimloxRunRoutes::checkpoint(store, run);
    session->onFinish = PimloxRunRoutes::finish(store, run);
    return session;
}

template <class Session, class Screen>
PimloxShootingRun<Session, Screen>::PimloxShootingRun(PimloxRunContext context, QWidget* parent)
    : PimloxRunView(parent)
    , m_context(std::move(context))
{
    // The context has already been moved into m_context, so everything from here on reads the
    // member. The session comes before the screen, which is built on a reference to it.
    m_session = makeSession(m_context.run, m_context.store, bestScoresOf(m_context), this);
    auto configure = [this] {
        // The game lets go of the controller before the sheet opens.
        cancel(m_resume);
        if (m_session)
            m_session->detach();
        // Called through a copy, so the function survives even if it leads to this view being
        // destroyed.
        if (auto next = m_context.configure)
            next();
    };
    // The controller is dereferenced here, so the context must carry one.
    m_screen = new Screen(*m_context.controller, *m_session, configure, m_context.exit, this);
    fill(this, m_screen);
    // Pauses the game while the session and its routes still exist. The connection ends with this
    // view.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_session)
            m_session->pause(gamePaused);
    });
}

template <class Session, class Screen>
PimloxShootingRun<Session, Screen>::~PimloxShootingRun()
{
    // The session is a child object and is destroyed only after this body, so it can still let go
    // of the controller here.
    if (m_session)
        m_session->detach();
}

template <class Session, class Screen>
void PimloxShootingRun<Session, Screen>::appear()
{
    // The screen goes first so that the session is attached by the time the resume comes due; a
    // session without a controller is not resumed.
    if (m_screen)
        m_screen->appear();
    m_resume = resumeNextTurn(this, m_session.data());
}

template <class Session, class Screen>
void PimloxShootingRun<Session, Screen>::disappear()
{
    // A run removed before the next turn must not start playing behind the console.
    cancel(m_resume);
    if (m_screen)
        m_screen->disappear();
}

template <class Session, class Screen>
void PimloxShootingRun<Session, Screen>::setSettingsPresented(bool presented)
{
    // Only the change from open to closed attaches the session. Opening merely records the flag,
    // as the configure function has already detached the session.
    const bool was = m_context.settingsPresented;
    m_context.settingsPresented = presented;
    // Back from the sheet: attached again, still paused until the player resumes.
    if (was && !presented && m_session && m_context.controller)
        attachTo(*m_session, *m_context.controller);
}

// The template's members are defined in this source file, so other files link against these two
// instantiations. Another shooting game needs a line of its own here.
template class PimloxShootingRun<DuckGameSession, DuckGameView>;
template class PimloxShootingRun<WesternGameSession, WesternGameView>;

// ---- Mini-games

PimloxMiniRunView::PimloxMiniRunView(const MiniGameDefinition& game, PimloxRunContext context, QWidget* parent)
    : PimloxRunView(parent)
{
    // Both the controller and the store are dereferenced, so neither may be null for a mini-game.
    m_run = new PimloxMiniRun(
        game, context.run, *context.controller, *context.store, context.configure, context.exit, this);
    // The mini-game run is not given the sheet's state when it is built, so a sheet that is
    // already open is reported right after.
    if (context.settingsPresented)
        m_run->setSettingsPresented(true);
    fill(this, m_run);
}

void PimloxMiniRunView::appear()
{
    m_run->appear();
}

void PimloxMiniRunView::disappear()
{
    m_run->disappear();
}

void PimloxMiniRunView::setSettingsPresented(bool presented)
{
    m_run->setSettingsPresented(presented);
}

// ---- Host

PimloxRunHost::PimloxRunHost(PimloxGame game, PimloxRunContext context, QWidget* parent)
    : QWidget(parent)
    , m_game(std::move(game))
    , m_run(context.run)
    , m_settingsPresented(context.settingsPresented)
{
    // The members above took their copies of the run and the sheet's state first; the branches
    // below move the context away, and it must not be read after that.
    PimloxRunView* view = nullptr;
    switch (m_game.entryPoint) {
    case ArcadeGame::ducks:
        view = new PimloxDuckRun(std::move(context), this);
        break;
    case ArcadeGame::western:
        view = new PimloxWesternRun(std::move(context), this);
        break;
    case ArcadeGame::mini:
        // The id is looked up in the library; if it is not found, view stays null and the calls
        // below that forward to it do nothing.
        if (auto definition = MiniGameLibrary::game(m_game.id))
            view = new PimloxMiniRunView(*definition, std::move(context), this);
        break;
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (view)
        layout->addWidget(view);
    else
        layout->addStretch(1);
    m_view = view;
}

void PimloxRunHost::appear()
{
    if (m_view)
        m_view->appear();
}

void PimloxRunHost::disappear()
{
    if (m_view)
        m_view->disappear();
}

void PimloxRunHost::setSettingsPresented(bool presented)
{
    // Repeated reports stop here, so the run view hears only real changes. The starting value came
    // from the same context the view was built from.
    if (presented == m_settingsPresented)
        return;
    m_settingsPresented = presented;
    if (m_view)
        m_view->setSettingsPresented(presented);
}
