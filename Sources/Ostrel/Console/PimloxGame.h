// The console's catalog entry and game family: plain values shared by the console and the mini-game framework.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Which run host plays a catalog entry.
enum class ArcadeGame { ducks, western, mini };

inline const char* name(ArcadeGame game)
{
    switch (game) {
    case ArcadeGame::ducks:
        return "ducks";
    case ArcadeGame::western:
        return "western";
    case ArcadeGame::mini:
        return "mini";
    }
    return "ducks";
}

// Exact, case-sensitive: any other text names no family.
inline std::optional<ArcadeGame> parseArcadeGame(std::string_view text)
{
    if (text == "ducks")
        return ArcadeGame::ducks;
    if (text == "western")
        return ArcadeGame::western;
    if (text == "mini")
        return ArcadeGame::mini;
    return std::nullopt;
}

// One catalog entry, identified by `id`.
struct PimloxGame
{
    std::string id;
    std::string title;
    std::string coverName;
    std::int64_t unlockScore = 0;
    ArcadeGame entryPoint = ArcadeGame::ducks;
    std::string tagline;
    std::string instructions;

    bool operator==(const PimloxGame&) const = default;
};
