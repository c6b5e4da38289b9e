// Small helpers the mini-game rules share: writing named values, banners, entity removal and bounded sub-steps.
#pragma once

#include "Common/RulesMath.h"
#include "MiniGames/MiniState.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

namespace minirules {

// Writes a named value without building a key string when the entry already exists.
inline void set(MiniState& state, std::string_view key, double value)
{
    const auto found = state.values.find(key);
    if (found != state.values.end())
        found->second = value;
    else
        state.values.emplace(std::string(key), value);
}

// Shows a banner for the given seconds of game time.
inline void show(MiniState& state, std::string text, double seconds)
{
    state.message = std::move(text);
    state.messageUntil = state.elapsed + seconds;
}

inline MiniEntity entity(std::string_view kind, double x, double y, double w, double h)
{
    MiniEntity e;
    e.kind = std::string(kind);
    e.x = x;
    e.y = y;
    e.w = w;
    e.h = h;
    return e;
}

// Removes the entities the predicate picks; the others keep their order.
template <typename Predicate> void removeIf(MiniState& state, Predicate predicate)
{
    state.entities.erase(std::remove_if(state.entities.begin(), state.entities.end(), predicate), state.entities.end());
}

// max(1, ceil(rate * delta)) sub-steps, never more than `most`. The frame step hands at most 0.05 s, so the
// bound only bites when update is called directly with a longer delta; then each sub-step is longer instead of
// the frame running away with a huge count.
inline int subSteps(double rate, double delta, int most)
{
    const int n = rules::toInt(std::ceil(rate * delta));
    return std::clamp(n, 1, most);
}

inline double sign(double v)
{
    return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0);
}

} // namespace minirules
