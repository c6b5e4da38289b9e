// The mini-game library: order, exact lookup, and every setting and text of the six games.
#include "MiniGames/MiniGameLibrary.h"

#include "MiniGames/AlienAttackGame.h"
#include "MiniGames/BlockBreakerGame.h"
#include "MiniGames/HoopsGame.h"
#include "MiniGames/MarbleRunGame.h"
#include "MiniGames/RallyGame.h"
#include "MiniGames/TennisGame.h"

#include "TestSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// One hand-written row of what a library entry must hold. The crosshair flag has no field here
// because the first test expects it to be false for all the games.
struct Expected
{
    // Also gives the expected cover name: "rally" must lead to "rally-cover".
    const char* id;
    const char* title;
    const char* tagline;
    const char* instructions;
    std::int64_t unlockScore;
    QColor accent;
    const char* actionLabel;
};

// Row order matters: row i is compared with entry i of the library, so a reordered library needs
// the same reordering here. The pieces of a long text are joined without a separator, so the space
// at the end of a piece belongs to the text: "the paddle's " and "edges to change" need it to stay
// two words.
const Expected expectedGames[] = {
    Expected { "block-breaker", "BLOCK BREAKER", "Find the angle. Break the spectrum.",
        "Turn left and right to move the paddle. TAP to launch the ball. Hit with the paddle's "
        "edges to change its angle. Clear both sectors in 90 seconds; three missed balls end the "
        "run.",
        160, MiniPalette::cyan(), "LAUNCH" },
    Expected { "rally", "RALLY", "Find the gap. Hit the turbo.",
        "Turn your AirPod left and right to steer the red car. TAP for a short turbo boost, then "
        "let it recharge. Collect gold tokens and pass traffic for points. Stay on the road: "
        "collisions and prolonged off-road driving cost a life. Reach the finish after 90 seconds "
        "with a life left.",
        250, MiniPalette::red(), "TURBO" },
    Expected { "marble-run", "MARBLE RUN", "Small tilts. Big nerves.",
        "Tilt your AirPods left/right and forward/back to roll the marble. TAP for a short brake. "
        "Collect all 4 gems, then reach the checkered cup. Gems save your position. Clear 3 boards "
        "in 90 seconds; holes cost a life.",
        200, MiniPalette::cyan(), "BRAKE" },
    Expected { "alien-attack", "ALIEN ATTACK", "Hold the skyline. Break the formation.",
        "Turn your AirPod left and right to move the ship. TAP to fire a laser. Dodge the pink "
        "enemy bolts and stop the descending aliens: hits or a breached city cost a life. Clear "
        "all 3 waves to win before 75 seconds; you have 3 lives.",
        300, MiniPalette::cyan(), "FIRE" },
    Expected { "hoops", "HOOPS", "Find your arc. Make the crowd roar.",
        "Turn left/right to aim and tilt up/down to change the arc. Follow the dotted path; TAP to "
        "shoot. You have 12 balls and 60 seconds. Score 400 to unlock; sink 10 baskets to win. The "
        "hoop moves after three baskets.",
        400, MiniPalette::orange(), "SHOOT" },
    Expected { "tennis", "TENNIS", "Read the bounce. Find the corner.",
        "Hold one AirPod in your hand. Turn it left and right to move your tennis player along the "
        "baseline. TAP when the ball reaches the glowing hit zone after its bounce. A slightly "
        "early TAP is buffered. Your position and racket impact steer the return: send your "
        "opponent into the corners. Returns build a combo; beat the opponent or land five returns "
        "in a rally to win a point. Survive 60 seconds. Three missed balls end the match.",
        200, MiniPalette::green(), "SWING" },
};

// The settings a game's own record carries, for comparison with what the library built.
struct Settings
{
    // The order of these fields must match the order of the values in settingsOf, which fills them
    // by position.
    std::string id, title, tagline, instructions, actionLabel;
    std::int64_t unlockScore;
    QColor accent;
    bool showsCrosshair;

    // The defaulted comparison takes in each field, so a setting added to the struct is compared
    // without further code here.
    bool operator==(const Settings&) const = default;
};

// Copies the plain values and leaves out the callables of the definition. Later tests judge
// makeState and draw by comparing what they produce.
Settings settingsOf(const MiniGameDefinition& d)
{
    return { d.id, d.title, d.tagline, d.instructions, d.actionLabel, d.unlockScore, d.accent, d.showsCrosshair };
}

} // namespace

TEST(MiniGameLibrary, ListsTheSixGamesInOrderWithEveryTextExactly)
{
    // Held by reference because the last check compares addresses, which a copy would make fail.
    const auto& games = MiniGameLibrary::games();
    // A fatal check: with a different count the loop below would index past the end of
    // expectedGames.
    ASSERT_EQ(games.size(), 6u);
    std::set<std::string> ids;
    for (std::size_t i = 0; i < games.size(); ++i) {
        const MiniGameDefinition& game = games[i];
        const Expected& e = expectedGames[i];
        SCOPED_TRACE(e.id);
        EXPECT_EQ(game.id, e.id);
        EXPECT_EQ(game.title, e.title);
        EXPECT_EQ(game.tagline, e.tagline);
        EXPECT_EQ(game.instructions, e.instructions);
        EXPECT_EQ(game.unlockScore, e.unlockScore);
        EXPECT_EQ(game.accent, e.accent);
        EXPECT_EQ(game.actionLabel, e.actionLabel);
        EXPECT_FALSE(game.showsCrosshair);
        // The four operations are only checked for being set here, not run. An entry with one
        // missing would otherwise fail when a game is first played.
        EXPECT_TRUE(game.makeState && game.update && game.action && game.draw);
        const PimloxGame record = game.metadata();
        EXPECT_EQ(record.coverName, std::string(e.id) + "-cover");
        EXPECT_EQ(record.entryPoint, ArcadeGame::mini);
        // A set keeps one copy of equal ids, so two games sharing an id would leave 5 here instead
        // of 6.
        ids.insert(game.id);
    }
    EXPECT_EQ(ids.size(), 6u);
    // Built once: every use sees the same list.
    EXPECT_EQ(&MiniGameLibrary::games(), &games);
}

TEST(MiniGameLibrary, AgreesWithEachGamesOwnSettings)
{
    const auto& games = MiniGameLibrary::games();
    // Guards the fixed indexes 0 to 5 below.
    ASSERT_EQ(games.size(), 6u);
    // The position ties the entry to the class, so this fails both when a setting differs and when
    // two games change places.
    EXPECT_EQ(settingsOf(games[0]), settingsOf(BlockBreakerGame {}.definition()));
    EXPECT_EQ(settingsOf(games[1]), settingsOf(RallyGame {}.definition()));
    EXPECT_EQ(settingsOf(games[2]), settingsOf(MarbleRunGame {}.definition()));
    EXPECT_EQ(settingsOf(games[3]), settingsOf(AlienAttackGame {}.definition()));
    EXPECT_EQ(settingsOf(games[4]), settingsOf(HoopsGame {}.definition()));
    EXPECT_EQ(settingsOf(games[5]), settingsOf(TennisGame {}.definition()));
}

TEST(MiniGameLibrary, FindsAGameOnlyByItsExactId)
{
    const auto marble = MiniGameLibrary::game("marble-run");
    // Fatal, because the lines below read through the optional, which must hold a value.
    ASSERT_TRUE(marble.has_value());
    EXPECT_EQ(marble->id, "marble-run");
    EXPECT_EQ(marble->accent, MiniPalette::cyan());
    // The label tells marble run apart where the accent cannot: block breaker and alien attack are
    // cyan too.
    EXPECT_EQ(marble->actionLabel, "BRAKE");

    for (const char* id : { "block-breaker", "rally", "marble-run", "alien-attack", "hoops", "tennis" }) {
        const auto found = MiniGameLibrary::game(id);
        ASSERT_TRUE(found.has_value()) << id;
        EXPECT_EQ(found->id, id);
    }
    // Near misses of real ids: wrong case, a space before or after, an underscore for the hyphen,
    // a trailing newline. Together with an unknown id and the empty string they show that the
    // lookup neither trims nor folds case.
    for (const char* id : { "HOOPS", "hoops ", " hoops", "ducks", "", "marble_run", "Rally", "tennis\n" })
        EXPECT_FALSE(MiniGameLibrary::game(id).has_value()) << id;
}

TEST(MiniGameLibrary, DefinitionsRunTheirOwnRules)
{
    // Each entry's operations belong to its own game: run lengths and a few frames.
    const double durations[] = { 90, 90, 90, 75, 60, 60 };
    const auto& games = MiniGameLibrary::games();
    for (std::size_t i = 0; i < games.size(); ++i) {
        SCOPED_TRACE(games[i].id);
        MiniState state = games[i].makeState(5);
        // The durations are listed in library order: index 3, alien attack, runs for 75 seconds,
        // hoops and tennis for 60.
        EXPECT_EQ(state.duration, durations[i]);
        // The seed given to makeState has to appear unchanged as the starting value of the
        // generator.
        EXPECT_EQ(state.rng, 5u);
        for (int frame = 0; frame < 30; ++frame)
            games[i].step(state, 1.0 / 60.0, MiniInput {});
        // 30 frames of 1/60 second make 0.5 seconds. The tolerance is needed because 1/60 has no
        // exact binary form and the sum picks up rounding.
        EXPECT_NEAR(state.elapsed, 0.5, 1e-9);
        EXPECT_TRUE(state.isValid());
    }
    // Equal seeds must give equal states, whether the state comes from the library entry or from a
    // game object made on the spot. Seed 0 is included as the edge value.
    EXPECT_EQ(MiniGameLibrary::game("rally")->makeState(0), RallyGame {}.makeState(0));
    EXPECT_EQ(MiniGameLibrary::game("tennis")->makeState(9), TennisGame {}.makeState(9));
}

TEST(MiniGameLibrary, RallyAndTennisEntriesPaintTheGamesOwnScenes)
{
    testsupport::app();
    const auto paint = [](const MiniGameDefinition::Draw& draw, const MiniState& state) {
        QImage image(320, 180, QImage::Format_ARGB32);
        // White shows up any pixel that the game leaves unpainted, which the corner check below
        // relies on.
        image.fill(Qt::white);
        QPainter painter(&image);
        draw(painter, state, MiniInput {});
        return image;
    };
    // Kept in named variables because the loop below holds pointers to them.
    const MiniGameDefinition rally = RallyGame {}.definition();
    const MiniGameDefinition tennis = TennisGame {}.definition();
    for (const MiniGameDefinition* own : { &rally, &tennis }) {
        SCOPED_TRACE(own->id);
        const auto game = MiniGameLibrary::game(own->id);
        ASSERT_TRUE(game.has_value());
        // Both drawings use this one state, so a difference between the pictures can only come
        // from the drawing.
        const MiniState state = game->makeState(1);
        const QImage image = paint(game->draw, state);
        EXPECT_EQ(image, paint(own->draw, state));
        // The whole playfield is painted over, the corners by the game's dark score and status bars.
        for (const QPoint p : { QPoint(0, 0), QPoint(319, 179) })
            EXPECT_EQ(image.pixel(p), MiniPalette::ink().rgb());
    }
}
