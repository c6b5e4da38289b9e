// The mini-game library: each definition built with the settings the arcade gives it.
#include "MiniGames/MiniGameLibrary.h"

#include "MiniGames/AlienAttackGame.h"
#include "MiniGames/BlockBreakerGame.h"
#include "MiniGames/HoopsGame.h"
#include "MiniGames/MarbleRunGame.h"
#include "MiniGames/RallyGame.h"
#include "MiniGames/TennisGame.h"

namespace {

// Every setting is written out here, so the arcade's list reads as one table whatever a game's own defaults are.
std::vector<MiniGameDefinition> buildGames()
{
    // Each block of this function fills a settings object by hand, one per game. The objects are
    // locals that end with the function, so a definition must carry its own copy of the settings,
    // as miniGameDefinition does by capturing the game by value in its lambdas.
    BlockBreakerGame blockBreaker;
    // The id is more than a lookup key: metadata() adds "-cover" to it and the preview exporter
    // adds ".png", giving "block-breaker-cover" and "block-breaker.png". It must stay unique,
    // because a lookup stops at the first match.
    blockBreaker.id = "block-breaker";
    blockBreaker.title = "BLOCK BREAKER";
    blockBreaker.tagline = "Find the angle. Break the spectrum.";
    // Nothing ties the numbers quoted in this text to the rules. The catalog reads the duration
    // from a fresh state, so a change to the time or the lives needs the wording changed by hand.
    blockBreaker.instructions = "Turn left and right to move the paddle. TAP to launch the ball. Hit with the paddle's "
                                "edges to change its angle. Clear both sectors in 90 seconds; three missed balls end "
                                "the run.";
    blockBreaker.unlockScore = 160;
    blockBreaker.accent = MiniPalette::cyan();
    blockBreaker.actionLabel = "LAUNCH";
    blockBreaker.showsCrosshair = false;
    blockBreaker.paddleY = 158;
    blockBreaker.ballRadius = 3;
    // The two walls mirror each other on the 320-unit playfield: 14 units remain on the left and
    // 320 - 306 = 14 on the right, with 292 between them. Moving one alone puts the field off
    // centre.
    blockBreaker.leftWall = 14;
    blockBreaker.rightWall = 306;

    RallyGame rally;
    rally.id = "rally";
    rally.title = "RALLY";
    rally.tagline = "Find the gap. Hit the turbo.";
    rally.instructions = "Turn your AirPod left and right to steer the red car. TAP for a short turbo boost, then let "
                         "it recharge. Collect gold tokens and pass traffic for points. Stay on the road: collisions "
                         "and prolonged off-road driving cost a life. Reach the finish after 90 seconds with a life "
                         "left.";
    rally.unlockScore = 250;
    rally.actionLabel = "TURBO";
    rally.showsCrosshair = false;
    rally.playerY = 145;
    // This is half of the width, so 54 to each side makes a road 108 units across.
    rally.roadHalfWidth = 54;

    MarbleRunGame marbleRun;
    marbleRun.id = "marble-run";
    marbleRun.title = "MARBLE RUN";
    marbleRun.tagline = "Small tilts. Big nerves.";
    marbleRun.instructions = "Tilt your AirPods left/right and forward/back to roll the marble. TAP for a short "
                             "brake. Collect all 4 gems, then reach the checkered cup. Gems save your position. "
                             "Clear 3 boards in 90 seconds; holes cost a life.";
    marbleRun.unlockScore = 200;
    marbleRun.actionLabel = "BRAKE";
    marbleRun.showsCrosshair = false;
    marbleRun.marbleRadius = 4;
    // These four shades belong to this game alone and are not in MiniPalette. Channels are
    // fractions of full intensity, not bytes: 0.75 is about 191 of 255.
    marbleRun.wood = QColor::fromRgbF(0.75f, 0.43f, 0.19f);
    marbleRun.woodLight = QColor::fromRgbF(0.89f, 0.63f, 0.32f);
    marbleRun.woodDark = QColor::fromRgbF(0.33f, 0.14f, 0.1f);
    marbleRun.railTop = QColor::fromRgbF(0.97f, 0.75f, 0.38f);

    AlienAttackGame alienAttack;
    alienAttack.id = "alien-attack";
    alienAttack.title = "ALIEN ATTACK";
    alienAttack.tagline = "Hold the skyline. Break the formation.";
    alienAttack.instructions = "Turn your AirPod left and right to move the ship. TAP to fire a laser. Dodge the pink "
                               "enemy bolts and stop the descending aliens: hits or a breached city cost a life. "
                               "Clear all 3 waves to win before 75 seconds; you have 3 lives.";
    alienAttack.unlockScore = 300;
    alienAttack.actionLabel = "FIRE";
    alienAttack.showsCrosshair = false;
    // Playfield y grows downward from the top edge, so 154 lies 26 units above the bottom at 180.
    alienAttack.shipY = 154;

    HoopsGame hoops;
    hoops.id = "hoops";
    hoops.title = "HOOPS";
    hoops.tagline = "Find your arc. Make the crowd roar.";
    hoops.instructions = "Turn left/right to aim and tilt up/down to change the arc. Follow the dotted path; TAP to "
                         "shoot. You have 12 balls and 60 seconds. Score 400 to unlock; sink 10 baskets to win. The "
                         "hoop moves after three baskets.";
    // The instructions above quote this score to the player, so the two must change together.
    hoops.unlockScore = 400;
    hoops.accent = MiniPalette::orange();
    hoops.actionLabel = "SHOOT";
    hoops.showsCrosshair = false;
    hoops.launchX = 58;
    // With y growing downward, a launch at 130 starts 29 units above the floor at 159. Raising the
    // launch point means a smaller number.
    hoops.launchY = 130;
    hoops.gravity = 170;
    hoops.ballRadius = 4;
    hoops.rimHalfWidth = 13;
    hoops.floorY = 159;

    // Only texts, the unlock score and the crosshair flag are set for this game. Any other setting
    // of its class keeps the default given there.
    TennisGame tennis;
    tennis.id = "tennis";
    tennis.title = "TENNIS";
    tennis.tagline = "Read the bounce. Find the corner.";
    tennis.instructions = "Hold one AirPod in your hand. Turn it left and right to move your tennis player along the "
                          "baseline. TAP when the ball reaches the glowing hit zone after its bounce. A slightly "
                          "early TAP is buffered. Your position and racket impact steer the return: send your "
                          "opponent into the corners. Returns build a combo; beat the opponent or land five returns "
                          "in a rally to win a point. Survive 60 seconds. Three missed balls end the match.";
    tennis.unlockScore = 200;
    tennis.actionLabel = "SWING";
    tennis.showsCrosshair = false;

    // The order here is the order of the public list, and with it the order in which the exporter
    // writes its pictures and catalog entries.
    return { blockBreaker.definition(), rally.definition(), marbleRun.definition(), alienAttack.definition(),
        hoops.definition(), tennis.definition() };
}

} // namespace

const std::vector<MiniGameDefinition>& MiniGameLibrary::games()
{
    // A function-local static is initialised once, thread-safely, on first use.
    static const std::vector<MiniGameDefinition> list = buildGames();
    // Callers get a reference to the one shared list, not a copy, so it is cheap to call
    // repeatedly and stays valid until static objects are destroyed at exit.
    return list;
}

// The result is a copy, its texts and function objects included, so the caller may keep it
// independently of the list.
std::optional<MiniGameDefinition> MiniGameLibrary::game(std::string_view id)
{
    for (const MiniGameDefinition& definition : games()) {
        // The comparison is byte for byte: "rally" matches, "Rally" does not.
        if (definition.id == id)
            return definition;
    }
    return std::nullopt;
}
