// Shared fixtures of the mini-game rules tests: scripted runs and the checkpoint round trip.
#pragma once

#include "MiniGames/MiniGameCore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

namespace minitest {

// What a scripted player does on frame i of a run: the frame's aim and whether it taps after the step.
struct Script
{
    std::function<MiniInput(int frame, const MiniState& state)> aim;
    std::function<bool(int frame, const MiniState& state)> tap;
};

inline void play(
    const MiniGameDefinition& game, MiniState& state, const Script& script, int from, int to, double delta = 1.0 / 60)
{
    for (int frame = from; frame < to; ++frame) {
        const MiniInput input = script.aim(frame, state);
        game.step(state, delta, input);
        if (script.tap(frame, state))
            game.action(state, input);
    }
}

// Plays `frames` frames from the seed; at `checkpointFrame` the state goes through its JSON bytes, and the
// restored copy must then continue exactly as the original does. Returns the final state.
inline MiniState expectCheckpointContinues(
    const MiniGameDefinition& game, std::uint64_t seed, const Script& script, int checkpointFrame, int frames)
{
    MiniState original = game.makeState(seed);
    play(game, original, script, 0, checkpointFrame);
    const std::optional<std::vector<std::uint8_t>> bytes = original.encode();
    EXPECT_TRUE(original.isValid());
    EXPECT_TRUE(bytes.has_value());
    if (!bytes)
        return original;
    std::optional<MiniState> restored = MiniState::decode(*bytes);
    EXPECT_TRUE(restored.has_value());
    if (!restored)
        return original;
    EXPECT_EQ(*restored, original);

    play(game, original, script, checkpointFrame, frames);
    play(game, *restored, script, checkpointFrame, frames);
    EXPECT_EQ(*restored, original);
    EXPECT_EQ(restored->encode(), original.encode());
    return original;
}

inline int count(const MiniState& state, const std::string& kind)
{
    int n = 0;
    for (const MiniEntity& e : state.entities)
        n += e.kind == kind ? 1 : 0;
    return n;
}

} // namespace minitest

// Readable failures: a state prints as its JSON form.
inline void PrintTo(const MiniState& state, std::ostream* os)
{
    *os << state.toJson().dump();
}
