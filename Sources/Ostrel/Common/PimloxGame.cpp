// The text forms of the game families.
#include "Common/PimloxGame.h"

std::string_view name(ArcadeGame game)
{
    switch (game) {
    case ArcadeGame::ducks:
        return "ducks";
    case ArcadeGame::western:
        return "western";
    case ArcadeGame::mini:
        return "mini";
    }
    // Reached only by a value that matches no enumerator, such as one cast from an integer.
    return "mini";
}

std::optional<ArcadeGame> parseArcadeGame(std::string_view raw)
{
    // Searching through name() keeps both directions on one set of spellings.
    for (const ArcadeGame game : allArcadeGames)
        if (name(game) == raw)
            return game;
    return std::nullopt;
}
