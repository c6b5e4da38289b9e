// Scripted players for every game: long games played the way a player would, so that tests can take
// the states real play produces (every one must stay a valid checkpoint) and the fuzz corpus from them.
#pragma once

#include "DuckHunt/DuckHuntEngine.h"
#include "MiniGames/MiniGameCore.h"
#include "Western/WesternEngine.h"

#include <cmath>
#include <cstdint>
#include <functional>

namespace scripted {

inline constexpr double frame = 1.0 / 60.0;

// A duck hunt by a sure shot who now and then misses on purpose, so rounds go on for a long while
// and every phase occurs. `onFrame` sees the engine after every frame until the game is over or
// `frames` have passed.
inline void playDuckHunt(int frames, const std::function<void(const DuckHuntEngine&, int)>& onFrame)
{
    DuckHuntEngine engine(DuckHuntEngine::sessionSeed);
    engine.start();
    for (int f = 0; f < frames && engine.phase != DuckHuntEngine::Phase::gameOver; ++f) {
        engine.update(frame);
        if (engine.phase == DuckHuntEngine::Phase::flying && engine.duck && engine.phaseTime > 0.4 && f % 37 == 0) {
            const bool aimAway = (engine.encounterIndex + engine.round) % 9 == 4;
            const DuckHuntEngine::Point at = engine.duck->position;
            (void)engine.fire(AimPoint { aimAway ? 1 - at.x : at.x, at.y }, 0.03);
        }
        onFrame(engine, f);
    }
}

// A saloon game by a player who shoots most standing bandits a moment after they show, spares the
// civilians and reloads an empty revolver; the few bandits let through cost lives, so the game ends.
inline void playSaloon(int frames, const std::function<void(const WesternEngine&, int)>& onFrame)
{
    WesternEngine engine;
    engine.start();
    for (int f = 0; f < frames && engine.phase != WesternEngine::Phase::gameOver; ++f) {
        engine.update(frame);
        if (engine.remainingAmmo == 0)
            (void)engine.reload();
        for (const WesternEngine::Target& t : engine.targets()) {
            if (t.state != WesternEngine::TargetState::active || t.progress < 0.2)
                continue;
            const bool spare = t.kind != WesternEngine::Kind::bandit;
            const bool letThrough = t.id % 23 == 11;
            if (spare || letThrough)
                continue;
            const WesternEngine::Rect& w = WesternEngine::windows()[std::size_t(t.windowIndex)];
            (void)engine.fire(AimPoint { w.x + w.width / 2, w.y + w.height / 2 }, 0.02);
            break;
        }
        onFrame(engine, f);
    }
}

// A mini-game run with a wandering aim and a tap now and then, stepped at the frame rate until it
// finishes; `onFrame` sees the state after every frame.
inline void playMini(
    const MiniGameDefinition& game, std::uint64_t seed, const std::function<void(const MiniState&, int)>& onFrame)
{
    MiniState state = game.makeState(seed);
    for (int f = 0; !state.finished && f < 60 * 700; ++f) {
        const double t = f * frame;
        const MiniInput aim { 0.5 + 0.45 * std::sin(t * 0.9 + double(seed)), 0.5 + 0.4 * std::sin(t * 0.53) };
        game.step(state, frame, aim);
        if (f % 29 == 0)
            game.action(state, aim);
        onFrame(state, f);
    }
}

} // namespace scripted
