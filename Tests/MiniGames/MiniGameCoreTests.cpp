// The frame step, catalog record, palette and pixel drawing of the mini-game framework.
#include "MiniGames/MiniGameCore.h"
#include "MiniGames/TestMiniGame.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Drives the mini-game framework with a test game that is steered through keys in the state's
// values map and writes the updates it receives to a shared log. The step tests change a state,
// then compare it with an earlier copy or with the log, which tells a refused step from an update
// that had no effect. The drawing tests first check computed geometry as numbers, then paint on a
// 320 by 180 image, one pixel per playfield unit, and probe pixels on both sides of an edge.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct StepFixture : ::testing::Test
{
    // Members initialise in declaration order: the log must exist before the game that writes to
    // it, and the game before the state it makes. gtest builds a new fixture for each test, so log
    // entries do not carry over.
    std::shared_ptr<testgame::Log> log = std::make_shared<testgame::Log>();
    MiniGameDefinition game = testgame::make(log);
    MiniState state = game.makeState(42);
};

} // namespace

TEST_F(StepFixture, StepsThatAreNotFiniteAndPositiveOrOnAFinishedStateChangeNothing)
{
    // Makes a wrongly accepted step visible in the score as well as in the elapsed time.
    state.values["scorePerStep"] = 5;
    // NaN compares false with every number, so a guard written as delta <= 0 would let it through.
    // Infinity is refused, not clamped to the longest step.
    for (double delta : { 0.0, -0.0, -0.01, kInf, -kInf, kNaN }) {
        SCOPED_TRACE(delta);
        const MiniState before = state;
        game.step(state, delta, MiniInput {});
        EXPECT_EQ(state, before);
    }
    state.finished = true;
    const MiniState finishedBefore = state;
    // The delta is valid here, so only the finished flag can stop the step.
    game.step(state, 0.016, MiniInput {});
    EXPECT_EQ(state, finishedBefore);
    EXPECT_TRUE(log->deltas.empty());
}

TEST_F(StepFixture, ClampsTheStepWithoutSubStepsAndAdvancesTimeBeforeTheUpdate)
{
    state.elapsed = 1.0;
    const MiniInput aim { 1.25, -0.5 };
    game.step(state, 0.2, aim);
    // Exact equality works because the expected value is the same double addition: 0.2 is cut to
    // 0.05, and the rest is dropped.
    EXPECT_EQ(state.elapsed, 1.0 + 0.05);
    // Sub-stepping 0.2 would log four updates of 0.05. The assertion also guards the indexing
    // below.
    ASSERT_EQ(log->deltas.size(), 1u);
    EXPECT_EQ(log->deltas[0], 0.05);
    // The update already sees 1.05, not 1.0, so game code can compare its timers with the current
    // time.
    EXPECT_EQ(log->elapsedSeen[0], 1.0 + 0.05);
    EXPECT_EQ(log->inputs[0], aim);

    // Any positive finite step passes, however small.
    game.step(state, 1e-12, aim);
    ASSERT_EQ(log->deltas.size(), 2u);
    EXPECT_EQ(log->deltas[1], 1e-12);
    // A step exactly at the limit passes unchanged.
    game.step(state, 0.05, aim);
    EXPECT_EQ(log->deltas[2], 0.05);
}

TEST_F(StepFixture, FinishesOnTimeOrLivesAfterTheUpdateRan)
{
    state.duration = 60;
    state.elapsed = 59.98;
    game.step(state, 0.05, MiniInput {});
    EXPECT_TRUE(state.finished);
    // Time is not cut back to the duration: 59.98 + 0.05 stays 60.03. The tolerance absorbs
    // rounding of the decimals.
    EXPECT_NEAR(state.elapsed, 60.03, 1e-9);
    EXPECT_EQ(log->deltas.size(), 1u);

    MiniState lives = game.makeState(1);
    lives.values["loseAll"] = 1;
    game.step(lives, 0.016, MiniInput {});
    EXPECT_TRUE(lives.finished);
    // Time is still left, so the clock cannot be what finished this state.
    EXPECT_LT(lives.elapsed, lives.duration);

    // A finish the game sets itself stays set.
    MiniState own = game.makeState(1);
    own.values["finishNow"] = 1;
    game.step(own, 0.016, MiniInput {});
    EXPECT_TRUE(own.finished);

    // The control case: without a reason to finish, the same step leaves the game running.
    MiniState running = game.makeState(1);
    game.step(running, 0.016, MiniInput {});
    EXPECT_FALSE(running.finished);
}

TEST_F(StepFixture, KeepsTheScoreFromGoingNegative)
{
    state.score = 3;
    state.values["scorePerStep"] = -10;
    game.step(state, 0.016, MiniInput {});
    // 3 - 10 would be -7. The stored score becomes 0, so the next step gives 0 + 4 = 4 with no
    // debt carried over.
    EXPECT_EQ(state.score, 0);
    state.values["scorePerStep"] = 4;
    game.step(state, 0.016, MiniInput {});
    EXPECT_EQ(state.score, 4);
}

TEST_F(StepFixture, TheTestGameStartsFromItsSeedAndActsAtTheAim)
{
    // A seed of 0 is replaced by 1 and does not reach the generator state as 0.
    EXPECT_EQ(game.makeState(0).rng, 1u);
    EXPECT_EQ(game.makeState(42), game.makeState(42));
    game.action(state, MiniInput { 0.5, 0.25 });
    ASSERT_EQ(state.entities.size(), 1u);
    EXPECT_EQ(state.entities[0].id, 1);
    // The aim is a fraction of the playfield: 0.5 * 320 = 160 and 0.25 * 180 = 45.
    EXPECT_EQ(state.entities[0].x, 160);
    EXPECT_EQ(state.entities[0].y, 45);
    EXPECT_EQ(state.nextID, 2);
}

TEST(MiniGameDefinition, MetadataIsTheCatalogRecordOfTheGame)
{
    const MiniGameDefinition game = testgame::make(std::make_shared<testgame::Log>(), "alien-attack");
    const PimloxGame record = game.metadata();
    EXPECT_EQ(record.id, "alien-attack");
    // The cover name is derived from the id by appending "-cover".
    EXPECT_EQ(record.coverName, "alien-attack-cover");
    EXPECT_EQ(record.title, game.title);
    EXPECT_EQ(record.tagline, game.tagline);
    EXPECT_EQ(record.instructions, game.instructions);
    EXPECT_EQ(record.unlockScore, 1234);
    EXPECT_EQ(record.entryPoint, ArcadeGame::mini);
    EXPECT_EQ(name(record.entryPoint), "mini");
    EXPECT_EQ(parseArcadeGame("mini"), ArcadeGame::mini);
    // Parsing is case-sensitive, and an unknown name gives an empty result.
    EXPECT_FALSE(parseArcadeGame("Mini"));
}

TEST(MiniPalette, HoldsTheNineOpaqueColours)
{
    struct Case
    {
        const QColor& color;
        double r, g, b;
    };
    const Case cases[] = {
        { MiniPalette::ink(), 0.025, 0.035, 0.075 },
        { MiniPalette::navy(), 0.055, 0.09, 0.19 },
        { MiniPalette::yellow(), 1.0, 0.89, 0.02 },
        { MiniPalette::red(), 0.96, 0.07, 0.19 },
        { MiniPalette::cyan(), 0.02, 0.8, 0.95 },
        { MiniPalette::green(), 0.2, 0.82, 0.4 },
        { MiniPalette::purple(), 0.61, 0.4, 0.95 },
        { MiniPalette::orange(), 1.0, 0.48, 0.1 },
        { MiniPalette::white(), 0.94, 0.96, 1.0 },
    };
    for (const Case& c : cases) {
        // The tolerance is tighter than one 8-bit colour step, about 0.004, but leaves room for
        // QColor's 16-bit channels.
        EXPECT_NEAR(c.color.redF(), c.r, 1e-4);
        EXPECT_NEAR(c.color.greenF(), c.g, 1e-4);
        EXPECT_NEAR(c.color.blueF(), c.b, 1e-4);
        EXPECT_EQ(c.color.alphaF(), 1.0f);
    }
    // Made once and shared.
    EXPECT_EQ(&MiniPalette::ink(), &MiniPalette::ink());
}

TEST(MiniDraw, StarsDriftAndWrapAsTheFieldRules)
{
    const MiniDraw::Star s0 = MiniDraw::star(0, 0);
    EXPECT_EQ(s0.rect, QRectF(19, 13, 2, 1));
    EXPECT_EQ(s0.opacity, 0.8);
    const MiniDraw::Star s1 = MiniDraw::star(1, 0);
    EXPECT_EQ(s1.rect, QRectF(92, 60, 1, 1));
    EXPECT_EQ(s1.opacity, 0.35);
    // Star 1 falls 6 units in one second, from 60 to 66.
    EXPECT_EQ(MiniDraw::star(1, 1).rect.y(), 66);
    // Star 2 falls at 9 units a second from y 107 and wraps past the bottom edge.
    EXPECT_EQ(MiniDraw::star(2, 10).rect.y(), std::floor(std::fmod(90.0 + 107.0, 180.0)));
    // Columns are 73 units apart and wrap at the width: 19 + 73 * 64 = 4691, which leaves 211.
    EXPECT_EQ(MiniDraw::star(64, 0).rect.x(), double((19 + 73 * 64) % 320));
    EXPECT_TRUE(std::isfinite(MiniDraw::star(5, kNaN).rect.y()));
}

TEST(MiniDraw, FrameBarsSitOnWholeUnitsInsideTheRectangle)
{
    const auto bars = MiniDraw::frameBars(QRectF(10.5, 20.5, 100, 50), 2);
    EXPECT_EQ(bars[0], QRectF(10, 20, 100, 2));
    // The bottom bar starts at 20 + 50 - 2 = 68, so the thickness lies inside the rectangle. The
    // right bar follows the same rule: 10 + 100 - 2 = 108.
    EXPECT_EQ(bars[1], QRectF(10, 68, 100, 2));
    EXPECT_EQ(bars[2], QRectF(10, 20, 2, 50));
    EXPECT_EQ(bars[3], QRectF(108, 20, 2, 50));

    // A width that is negative or not a number draws nothing.
    for (double width : { -3.0, kNaN })
        for (const QRectF& bar : MiniDraw::frameBars(QRectF(0, 0, 10, 10), width))
            EXPECT_TRUE(bar.width() == 0 || bar.height() == 0 || !std::isfinite(bar.x()));
    EXPECT_EQ(MiniDraw::frameBars(QRectF(0, 0, -5, 10), 1)[0].width(), 0);
}

namespace {

QImage playfield()
{
    QImage image(320, 180, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so the probes need this fill.
    image.fill(Qt::black);
    return image;
}

bool lit(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y) != QColor(Qt::black);
}

} // namespace

TEST(MiniDraw, PaintsThePixelShapesItDescribes)
{
    QImage image = playfield();
    {
        // The inner block ends the painter before the image is read or replaced; a QImage must not
        // go away under an active painter.
        QPainter painter(&image);
        MiniDraw::frame(painter, QRectF(10.5, 20.5, 100, 50), MiniPalette::white(), 2);
    }
    EXPECT_TRUE(lit(image, 10, 20));
    // The last covered pixel: columns run from 10 to 109 and rows from 20 to 69.
    EXPECT_TRUE(lit(image, 109, 69));
    EXPECT_TRUE(lit(image, 60, 21));
    EXPECT_FALSE(lit(image, 60, 22));
    EXPECT_FALSE(lit(image, 9, 20));
    EXPECT_FALSE(lit(image, 110, 40));
    EXPECT_EQ(image.pixel(10, 20), MiniPalette::white().rgb());

    image = playfield();
    {
        QPainter painter(&image);
        MiniDraw::disc(painter, 50, 50, 3, MiniPalette::red());
        MiniDraw::fill(painter, 200.7, 100.2, 1.2, 0.5, MiniPalette::green());
        MiniDraw::fill(painter, 250, 100, -4, 3, MiniPalette::green());
    }
    // Radius 3: rows of half-width 0, 2, 2, 3, 2, 2, 0.
    EXPECT_TRUE(lit(image, 50, 47));
    EXPECT_FALSE(lit(image, 49, 47));
    EXPECT_TRUE(lit(image, 47, 50));
    EXPECT_TRUE(lit(image, 53, 50));
    EXPECT_FALSE(lit(image, 54, 50));
    EXPECT_TRUE(lit(image, 52, 48));
    EXPECT_FALSE(lit(image, 53, 48));
    // Origin rounded down, size rounded up.
    EXPECT_TRUE(lit(image, 200, 100));
    EXPECT_TRUE(lit(image, 201, 100));
    EXPECT_FALSE(lit(image, 202, 100));
    EXPECT_FALSE(lit(image, 200, 101));
    // This pixel would be painted if the width of -4 were mirrored to the left of x 250 instead of
    // drawing nothing.
    EXPECT_FALSE(lit(image, 248, 101));

    image = playfield();
    {
        QPainter painter(&image);
        MiniDraw::stars(painter, 0, MiniPalette::white());
        MiniDraw::blockLine(painter, 100, 150, 108, 150, 1, MiniPalette::yellow());
        // An extreme line stays bounded and paints without hanging.
        MiniDraw::blockLine(painter, -1e300, 0, 1e300, 0, 1, MiniPalette::yellow());
        MiniDraw::blockLine(painter, kNaN, 0, 5, 0, 1, MiniPalette::yellow());
    }
    EXPECT_TRUE(lit(image, 19, 13));
    EXPECT_TRUE(lit(image, 20, 13));
    // Both end points belong to the line, so 100 to 108 gives nine pixels.
    for (int x = 100; x <= 108; ++x)
        EXPECT_TRUE(lit(image, x, 150));
    EXPECT_FALSE(lit(image, 109, 150));

    // A restored radius far beyond the playfield is bounded, not a stalled frame.
    image = playfield();
    {
        QPainter painter(&image);
        MiniDraw::disc(painter, 10, 10, std::numeric_limits<int>::max(), MiniPalette::navy());
    }
    // The far corner is about 352 units from the centre at (10, 10), so the bound on the radius
    // must stay above that to cover the field.
    EXPECT_TRUE(lit(image, 319, 179));
}

TEST(MiniDraw, DrawsWithTheGameDefinitionsPainter)
{
    const MiniGameDefinition game = testgame::make(std::make_shared<testgame::Log>());
    MiniState state = game.makeState(3);
    game.action(state, MiniInput { 0.5, 0.5 });
    QImage image = playfield();
    {
        QPainter painter(&image);
        game.draw(painter, state, MiniInput {});
    }
    EXPECT_TRUE(lit(image, 160, 90));
    // The game's painter leaves the background alone; filling it is up to the caller.
    EXPECT_FALSE(lit(image, 10, 10));
}
