// The console's fixed catalog: the two shooting games, then every mini-game in library order.
#include "Console/PimloxStoreCatalog.h"

#include "MiniGames/MiniGameLibrary.h"

// The mini-games' entries are their definitions' own catalog records, in library order.
std::vector<PimloxGame> pimloxMiniGameEntries()
{
    std::vector<PimloxGame> entries;
    for (const MiniGameDefinition& game : MiniGameLibrary::games())
        entries.push_back(game.metadata());
    return entries;
}

const std::vector<PimloxGame>& PimloxGame::catalog()
{
    static const std::vector<PimloxGame> games = [] {
        std::vector<PimloxGame> list {
            PimloxGame { "ducks", "DUCK HUNT", "ducks-cover", 3000, ArcadeGame::ducks, "ONE DUCK. THREE CHANCES.",
                "Aim with your AirPod and tap to shoot. Three shots per duck. Ten ducks per round. Ammo "
                "reloads automatically." },
            PimloxGame { "western", "SALOON SHOOTOUT", "western-cover", 1500, ArcadeGame::western,
                "DRAW FAST. CHOOSE WISELY.",
                "Shoot the red-masked outlaws. Protect the townsfolk. Six bullets, three lives. Rotate your "
                "AirPod and return to reload, or press R." },
        };
        for (PimloxGame& entry : pimloxMiniGameEntries())
            list.push_back(std::move(entry));
        return list;
    }();
    return games;
}
