// Where the console's catalog takes its mini-game entries from.
#pragma once

#include "Console/PimloxStoreRecords.h"

#include <vector>

// One catalog entry per mini-game, in the mini-game library's order, each as the game's own
// metadata gives it (cover name = id + "-cover", entry point mini).
[[nodiscard]] std::vector<PimloxGame> pimloxMiniGameEntries();
