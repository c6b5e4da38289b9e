// A tiny mini-game for framework tests: it records what the frame step hands it and obeys a few steering values.
#pragma once

#include "MiniGames/MiniGameCore.h"

#include <QPainter>

#include <memory>
#include <vector>

namespace testgame {

// What the game's update saw, shared with the test that built the definition.
struct Log
{
    std::vector<double> deltas;
    std::vector<double> elapsedSeen;
    std::vector<MiniInput> inputs;
    int actions = 0;
};

// Steering values read by update: "scorePerStep" is added to the score (it may be negative), "loseAll" 1 sets
// lives to 0, "finishNow" 1 sets finished itself. The action spawns a "shot" at the aim.
inline MiniGameDefinition make(std::shared_ptr<Log> log, std::string id = "test-game")
{
    MiniGameDefinition game;
    game.id = std::move(id);
    game.title = "TEST GAME";
    game.tagline = "A GAME FOR TESTS.";
    game.instructions = "Tap to drop a shot where you aim.";
    game.unlockScore = 1234;
    game.accent = MiniPalette::cyan();
    game.actionLabel = "DROP";
    game.showsCrosshair = true;
    game.makeState = [](std::uint64_t seed) {
        MiniState state;
        state.rng = seed == 0 ? 1 : seed;
        state.nextID = 1;
        state.duration = 30;
        state.lives = 2;
        state.message = "GO";
        state.messageUntil = 1;
        return state;
    };
    game.update = [log](MiniState& state, double delta, const MiniInput& input) {
        log->deltas.push_back(delta);
        log->elapsedSeen.push_back(state.elapsed);
        log->inputs.push_back(input);
        state.score += std::int64_t(state["scorePerStep"]);
        if (state["loseAll"] == 1)
            state.lives = 0;
        if (state["finishNow"] == 1)
            state.finished = true;
    };
    game.action = [log](MiniState& state, const MiniInput& input) {
        if (state.finished)
            return;
        ++log->actions;
        MiniEntity shot;
        shot.kind = "shot";
        shot.x = input.x * 320;
        shot.y = input.y * 180;
        state.spawn(shot);
    };
    game.draw = [](QPainter& context, const MiniState& state, const MiniInput&) {
        for (const MiniEntity& e : state.entities)
            MiniDraw::fill(context, e.x - e.w / 2, e.y - e.h / 2, e.w, e.h, MiniPalette::yellow());
    };
    return game;
}

} // namespace testgame
