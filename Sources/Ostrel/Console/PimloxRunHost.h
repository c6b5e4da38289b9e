// The console's hosts of a drawn game's run: one game session per run, its checkpoint restored,
// its checkpoints and final score routed to the store only while the store's drawn game is still
// this run, and its link to the controller kept in step with the setup sheet and the program's end.
#pragma once

#include "Console/PimloxStoreRecords.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class ControllerModel;
class DuckGameSession;
class DuckGameView;
class PimloxStore;
class QTimer;
class UserDefaults;
class WesternGameSession;
class WesternGameView;
class PimloxMiniRun;
struct MiniGameDefinition;

// What every run view offers the host that shows it.
class PimloxRunView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Called by the console when it shows and removes the run screen.
    virtual void appear() = 0;
    virtual void disappear() = 0;
    // The console's controller setup sheet opened or closed.
    virtual void setSettingsPresented(bool presented) = 0;
};

// Everything a run view is built from.
struct PimloxRunContext
{
    PimloxPending run;
    ControllerModel* controller = nullptr;
    PimloxStore* store = nullptr;
    // Where the shooting games keep their best scores.
    UserDefaults* bestScores = nullptr;
    bool settingsPresented = false;
    std::function<void()> configure;
    std::function<void()> exit;
};

// Routes of one run's session: honoured only while the store still exists and its drawn game is
// still this run, so a finished or superseded run's late calls are dropped.
struct PimloxRunRoutes
{
    static std::function<void(const std::vector<std::uint8_t>&)> checkpoint(
        PimloxStore* store, const PimloxPending& run);
    static std::function<void(std::int64_t)> finish(PimloxStore* store, const PimloxPending& run);
};

// The host of a shooting game's run (the duck hunt, the saloon shootout): both games are hosted
// alike, only their session and screen types differ.
template <class Session, class Screen>
class PimloxShootingRun : public PimloxRunView
{
public:
    explicit PimloxShootingRun(PimloxRunContext context, QWidget* parent = nullptr);
    ~PimloxShootingRun() override;

    // A ready session: the run's checkpoint restored (a rejected one leaves a fresh game) and its
    // routes set.
    [[nodiscard]] static Session* makeSession(
        const PimloxPending& run, PimloxStore* store, UserDefaults& bestScores, QObject* parent);

    void appear() override;
    void disappear() override;
    void setSettingsPresented(bool presented) override;

    [[nodiscard]] Session* session() const { return m_session.data(); }
    [[nodiscard]] Screen* screen() const { return m_screen.data(); }

private:
    PimloxRunContext m_context;
    QPointer<Session> m_session;
    QPointer<Screen> m_screen;
    // The resume of a restored game, due on the next turn after the screen appears.
    QPointer<QTimer> m_resume;
};

class PimloxDuckRun : public PimloxShootingRun<DuckGameSession, DuckGameView>
{
    Q_OBJECT
public:
    using PimloxShootingRun::PimloxShootingRun;
};

class PimloxWesternRun : public PimloxShootingRun<WesternGameSession, WesternGameView>
{
    Q_OBJECT
public:
    using PimloxShootingRun::PimloxShootingRun;
};

// The mini-game run host in the shape the console shows runs in; the mini-game screen does its own
// appearance resume and will-terminate pause.
class PimloxMiniRunView : public PimloxRunView
{
    Q_OBJECT
public:
    PimloxMiniRunView(const MiniGameDefinition& game, PimloxRunContext context, QWidget* parent = nullptr);

    void appear() override;
    void disappear() override;
    void setSettingsPresented(bool presented) override;

    [[nodiscard]] PimloxMiniRun* run() const { return m_run; }

private:
    PimloxMiniRun* m_run = nullptr;
};

// Picks the run view by the catalog entry's family; a mini-game the library does not hold shows
// an empty area and makes no session.
class PimloxRunHost : public QWidget
{
    Q_OBJECT
public:
    PimloxRunHost(PimloxGame game, PimloxRunContext context, QWidget* parent = nullptr);

    void appear();
    void disappear();
    void setSettingsPresented(bool presented);

    [[nodiscard]] const PimloxGame& game() const { return m_game; }
    [[nodiscard]] const PimloxPending& run() const { return m_run; }
    // None for an unknown mini-game.
    [[nodiscard]] PimloxRunView* view() const { return m_view; }

private:
    PimloxGame m_game;
    PimloxPending m_run;
    QPointer<PimloxRunView> m_view;
    bool m_settingsPresented = false;
};
