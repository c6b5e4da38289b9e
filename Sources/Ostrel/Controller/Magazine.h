// The test range's six-round magazine and its two rules.
#pragma once

#include <optional>

struct Magazine
{
    static constexpr int capacity = 6;
    int remaining = capacity;
    std::optional<double> lastReloadTime;

    // Takes one bullet for a shot at `time`; a shot from before the last refill takes none.
    [[nodiscard]] bool spendBullet(double time);
    // Fills up at `time`; only a time strictly later than the last refill counts.
    [[nodiscard]] bool refill(double time);
};
