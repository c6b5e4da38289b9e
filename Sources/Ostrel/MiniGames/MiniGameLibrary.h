// The fixed, ordered list of the six mini-games and the lookup of one by its id.
#pragma once

#include "MiniGames/MiniGameCore.h"

#include <optional>
#include <string_view>
#include <vector>

struct MiniGameLibrary
{
    // Block breaker, rally, marble run, alien attack, hoops, tennis: built once on first use (thread-safe) and
    // never changed; every call returns the same list.
    [[nodiscard]] static const std::vector<MiniGameDefinition>& games();
    // The first game whose id equals the text exactly (case and hyphens included), or none.
    [[nodiscard]] static std::optional<MiniGameDefinition> game(std::string_view id);
};
