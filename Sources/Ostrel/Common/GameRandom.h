// The one generator of every game: 64-bit MMIX LCG, each draw the top 53 bits in [0, 1).
#pragma once

#include <cstdint>

struct GameRandom {
    static constexpr std::uint64_t multiplier = 6364136223846793005ULL;
    static constexpr std::uint64_t increment = 1442695040888963407ULL;

    // Advances the state held by the game (it is part of the game's saved state) and
    // returns the draw; unsigned arithmetic wraps modulo 2^64.
    static double next(std::uint64_t& state)
    {
        state = state * multiplier + increment;
        return double(state >> 11) * 0x1.0p-53;
    }

    // The integer part of u x n: one of n choices, never n itself.
    static int choice(double u, int n);
};
