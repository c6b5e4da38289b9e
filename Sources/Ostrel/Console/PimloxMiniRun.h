// The console's host of one mini-game run: owns the run's session, restores the drawn game's checkpoint into
// it, routes its checkpoints and final score to the store while the drawn game is still this run, and shows
// the mini-game screen.
#pragma once

#include "Console/PimloxStoreRecords.h"
#include "MiniGames/MiniGameCore.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class ControllerModel;
class MiniGameSession;
class MiniGameView;
class PimloxStore;

class PimloxMiniRun : public QWidget
{
    Q_OBJECT

public:
    // `configure` asks the console to open its controller setup sheet, `exit` to leave the run.
    PimloxMiniRun(const MiniGameDefinition& game, const PimloxPending& run, ControllerModel& controller,
        PimloxStore& store, std::function<void()> configure, std::function<void()> exit, QWidget* parent = nullptr);
    ~PimloxMiniRun() override;

    // A session seeded at random (never 0), with the run's checkpoint restored when it has one (a rejected
    // checkpoint leaves a fresh game), whose checkpoints and final score reach the store only while the store's
    // drawn game has the run's id.
    [[nodiscard]] static std::unique_ptr<MiniGameSession> makeSession(
        const MiniGameDefinition& game, const PimloxPending& run, PimloxStore& store);
    // A uniform draw over 1 ... 2^64 - 1 from the system's random source.
    [[nodiscard]] static std::uint64_t drawSeed();

    // The host shows the run: the screen attaches and starts the session; a paused run is resumed on the next
    // turn of the event loop.
    void appear();
    // The host takes the run off screen: the session is detached (and so paused).
    void disappear();
    // The console's setup sheet opened or closed; closing it attaches the session again without resuming.
    void setSettingsPresented(bool presented);

    [[nodiscard]] const PimloxUuid& runID() const { return m_runID; }
    [[nodiscard]] MiniGameSession& session() const { return *m_session; }
    [[nodiscard]] MiniGameView& view() const { return *m_view; }

private:
    PimloxUuid m_runID;
    ControllerModel& m_controller;
    std::unique_ptr<MiniGameSession> m_session;
    MiniGameView* m_view = nullptr;
    bool m_settingsPresented = false;
};
