// The console's fixed catalog: the two shooting games, then every mini-game in library order.
#include "Console/PimloxStoreCatalog.h"

namespace {

PimloxGame miniEntry(
    std::string id, std::string title, std::int64_t unlockScore, std::string tagline, std::string instructions)
{
    std::string cover = id + "-cover";
    return PimloxGame { std::move(id), std::move(title), std::move(cover), unlockScore, ArcadeGame::mini,
        std::move(tagline), std::move(instructions) };
}

} // namespace

// Until the mini-game library is part of the program, its six entries are listed here with the
// library's own texts; once it is, this becomes a walk over MiniGameLibrary::games() taking each
// definition's metadata().
std::vector<PimloxGame> pimloxMiniGameEntries()
{
    return {
        miniEntry("block-breaker", "BLOCK BREAKER", 160, "Find the angle. Break the spectrum.",
            "Turn left and right to move the paddle. TAP to launch the ball. Hit with the paddle's edges to "
            "change its angle. Clear both sectors in 90 seconds; three missed balls end the run."),
        miniEntry("rally", "RALLY", 250, "Find the gap. Hit the turbo.",
            "Turn your AirPod left and right to steer the red car. TAP for a short turbo boost, then let it "
            "recharge. Collect gold tokens and pass traffic for points. Stay on the road: collisions and "
            "prolonged off-road driving cost a life. Reach the finish after 90 seconds with a life left."),
        miniEntry("marble-run", "MARBLE RUN", 200, "Small tilts. Big nerves.",
            "Tilt your AirPods left/right and forward/back to roll the marble. TAP for a short brake. Collect "
            "all 4 gems, then reach the checkered cup. Gems save your position. Clear 3 boards in 90 seconds; "
            "holes cost a life."),
        miniEntry("alien-attack", "ALIEN ATTACK", 300, "Hold the skyline. Break the formation.",
            "Turn your AirPod left and right to move the ship. TAP to fire a laser. Dodge the pink enemy bolts "
            "and stop the descending aliens: hits or a breached city cost a life. Clear all 3 waves to win "
            "before 75 seconds; you have 3 lives."),
        miniEntry("hoops", "HOOPS", 400, "Find your arc. Make the crowd roar.",
            "Turn left/right to aim and tilt up/down to change the arc. Follow the dotted path; TAP to shoot. "
            "You have 12 balls and 60 seconds. Score 400 to unlock; sink 10 baskets to win. The hoop moves "
            "after three baskets."),
        miniEntry("tennis", "TENNIS", 200, "Read the bounce. Find the corner.",
            "Hold one AirPod in your hand. Turn it left and right to move your tennis player along the "
            "baseline. TAP when the ball reaches the glowing hit zone after its bounce. A slightly early TAP is "
            "buffered. Your position and racket impact steer the return: send your opponent into the corners. "
            "Returns build a combo; beat the opponent or land five returns in a rally to win a point. Survive "
            "60 seconds. Three missed balls end the match."),
    };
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
