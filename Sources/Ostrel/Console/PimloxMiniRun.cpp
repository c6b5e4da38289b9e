// The console's host of one mini-game run: session, checkpoint restore, store wiring and the screen.
#include "Console/PimloxMiniRun.h"

#include "Console/PimloxStore.h"
#include "Controller/ControllerModel.h"
#include "MiniGames/MiniGameSession.h"
#include "MiniGames/MiniGameView.h"
#include "Platform/MainQueue.h"

#include <QRandomGenerator>
#include <QVBoxLayout>

#include <limits>
#include <random>
#include <utility>

std::uint64_t PimloxMiniRun::drawSeed()
{
    std::uniform_int_distribution<std::uint64_t> draw(1, std::numeric_limits<std::uint64_t>::max());
    return draw(*QRandomGenerator::system());
}

std::unique_ptr<MiniGameSession> PimloxMiniRun::makeSession(
    const MiniGameDefinition& game, const PimloxPending& run, PimloxStore& store)
{
    auto session = std::make_unique<MiniGameSession>(game, drawSeed());
    if (run.checkpoint) {
        // A rejected checkpoint leaves the fresh game, which the screen then starts as a new one.
        [[maybe_unused]] const bool restored = session->restoreCheckpoint(*run.checkpoint);
    }
    QPointer<PimloxStore> weakStore(&store);
    const PimloxUuid runID = run.id;
    session->onCheckpoint = [weakStore, runID](const std::vector<std::uint8_t>& bytes) {
        if (weakStore)
            weakStore->saveCheckpoint(runID, bytes);
    };
    session->onFinish = [weakStore, runID](std::int64_t score) {
        if (weakStore)
            weakStore->finish(runID, score);
    };
    return session;
}

PimloxMiniRun::PimloxMiniRun(const MiniGameDefinition& game, const PimloxPending& run, ControllerModel& controller,
    PimloxStore& store, std::function<void()> configure, std::function<void()> exit, QWidget* parent)
    : QWidget(parent)
    , m_runID(run.id)
    , m_controller(controller)
    , m_session(makeSession(game, run, store))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new MiniGameView(controller, *m_session, std::move(configure), std::move(exit), this);
    layout->addWidget(m_view);
}

PimloxMiniRun::~PimloxMiniRun()
{
    // The screen observes the session, so it goes first.
    delete m_view;
    m_view = nullptr;
}

void PimloxMiniRun::appear()
{
    m_view->appear();
    if (!m_session->hasStarted() || !m_session->paused())
        return;
    QPointer<MiniGameSession> session(m_session.get());
    QPointer<MiniGameView> view(m_view);
    MainQueue::async([session, view] {
        // Not when the screen left or let go of the session in between (SAVE & EXIT, the settings sheet).
        if (session && view && view->isAppeared() && session->controller() && session->paused())
            session->resume();
    });
}

void PimloxMiniRun::disappear()
{
    m_view->disappear();
}

void PimloxMiniRun::setSettingsPresented(bool presented)
{
    const bool closed = m_settingsPresented && !presented;
    m_settingsPresented = presented;
    if (closed)
        m_session->attach(m_controller);
}
