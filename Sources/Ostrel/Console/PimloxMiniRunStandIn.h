// The console's host of a mini-game run until the mini-game screen's own host takes its place: one
// randomly seeded session per run, the checkpoint restored, the store routes, and the screen's
// handlers for leaving, aim-source changes, losing focus, quitting and the settings.
#pragma once

#include "Console/PimloxRunHost.h"
#include "MiniGames/MiniGameCore.h"

#include <QPointer>

#include <cstdint>

class MiniGameSession;
class PimloxGameScreenStandIn;

class PimloxMiniRunStandIn : public PimloxRunView
{
    Q_OBJECT
public:
    PimloxMiniRunStandIn(MiniGameDefinition game, PimloxRunContext context, QWidget* parent = nullptr);
    ~PimloxMiniRunStandIn() override;

    // Uniform over 1 … 2^64 − 1.
    [[nodiscard]] static std::uint64_t drawSeed();
    [[nodiscard]] static MiniGameSession* makeSession(
        const MiniGameDefinition& game, const PimloxPending& run, PimloxStore* store, QObject* parent);

    void appear() override;
    void disappear() override;
    void setSettingsPresented(bool presented) override;

    [[nodiscard]] MiniGameSession* session() const;
    [[nodiscard]] PimloxGameScreenStandIn* screen() const;

private:
    PimloxRunContext m_context;
    QPointer<MiniGameSession> m_session;
    QPointer<PimloxGameScreenStandIn> m_screen;
    bool m_shown = false;
};
