// One catalog entry and the game family that decides how it is played: the record the console lists and a
// mini-game describes itself with.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The game family of a catalog entry; it decides which run host plays the game.
enum class ArcadeGame { ducks, western, mini };

inline constexpr std::array<ArcadeGame, 3> allArcadeGames { ArcadeGame::ducks, ArcadeGame::western, ArcadeGame::mini };
[[nodiscard]] std::string_view name(ArcadeGame game);
// Exact, case-sensitive match of the raw names; nullopt for anything else.
[[nodiscard]] std::optional<ArcadeGame> parseArcadeGame(std::string_view raw);

// One catalog entry.
struct PimloxGame
{
    std::string id;
    std::string title;
    std::string coverName;
    std::int64_t unlockScore = 0;
    ArcadeGame entryPoint = ArcadeGame::mini;
    std::string tagline;
    std::string instructions;

    // The fixed catalog, built once on first use: the duck hunt, the saloon shootout, then the
    // mini-games in library order. Defined in Console/PimloxStoreCatalog.cpp, since it needs every
    // game above this folder.
    static const std::vector<PimloxGame>& catalog();

    bool operator==(const PimloxGame&) const = default;
};
