// The four games' drawings: key elements where they belong, states left unchanged, extreme values survived.
#include "MiniGames/AlienAttackGame.h"
#include "MiniGames/BlockBreakerGame.h"
#include "MiniGames/HoopsGame.h"
#include "MiniGames/MarbleRunGame.h"
#include "MiniGames/MiniLayers.h"
#include "MiniGames/MiniPixels.h"
#include "TestSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The canvas's part of a frame: scale to playfield units, fill the ink background, let the game draw.
QImage render(
    const MiniGameDefinition& game, const MiniState& state, const MiniInput& input, int width = 320, int height = 180)
{
    testsupport::app();
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    painter.scale(width / 320.0, height / 180.0);
    painter.fillRect(QRectF(0, 0, 320, 180), MiniPalette::ink());
    game.draw(painter, state, input);
    return image;
}

void save(const QImage& image, const std::string& name)
{
    if (qEnvironmentVariableIsEmpty("PIMLOX_DRAW_DIR"))
        return;
    image.save(qEnvironmentVariable("PIMLOX_DRAW_DIR") + "/" + QString::fromStdString(name) + ".png");
}

void play(const MiniGameDefinition& game, MiniState& state, int frames, MiniInput input, int tapEvery)
{
    for (int f = 0; f < frames; ++f) {
        game.step(state, 1.0 / 60, input);
        if (tapEvery > 0 && f % tapEvery == 0)
            game.action(state, input);
    }
}

} // namespace

void set(MiniState& state, const std::string& key, double value)
{
    state.values[key] = value;
}

QRgb rgb(const QColor& color)
{
    return color.rgb();
}

QColor srgb(float r, float g, float b)
{
    return QColor::fromRgbF(r, g, b);
}

// How many pixels of the box (in playfield units) are close to the colour; text is antialiased, so only its
// cores are exact, and it is checked on the 960 x 540 picture where its strokes are several pixels wide.
int near(const QImage& image, const QRect& box, const QColor& color, int tolerance = 40)
{
    const int k = image.width() / 320;
    int n = 0;
    for (int y = box.top() * k; y < (box.bottom() + 1) * k; ++y)
        for (int x = box.left() * k; x < (box.right() + 1) * k; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green())
                    + std::abs(c.blue() - color.blue())
                < tolerance)
                ++n;
        }
    return n;
}

MiniEntity make(const std::string& kind, double x, double y, double w, double h, double age = 0, double value = 0)
{
    MiniEntity e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.w = w;
    e.h = h;
    e.age = age;
    e.value = value;
    return e;
}

// A look at the games for the developer: PIMLOX_DRAW_DIR=/tmp/x renders each game in a few states as PNGs.
TEST(MiniGameDrawing, Gallery)
{
    if (qEnvironmentVariableIsEmpty("PIMLOX_DRAW_DIR"))
        GTEST_SKIP() << "set PIMLOX_DRAW_DIR to render the gallery";
    {
        const BlockBreakerGame bb;
        const MiniGameDefinition game = bb.definition();
        MiniState s = game.makeState(3);
        game.action(s, MiniInput {});
        for (int f = 0; f < 40; ++f)
            game.step(s, 1.0 / 60, MiniInput { 0.5, 0.5 });
        s.entities.push_back(make("spark", 150, 90, 2, 2, 0.1, 1));
        s.entities.push_back(make("spark", 160, 95, 2, 2, 0.3, 2));
        set(s, "paddleFlash", s.elapsed + 1);
        set(s, "broken", 20);
        save(render(game, s, MiniInput {}, 960, 540), "block-breaker-flying-960");
        // Sector 2 with its armoured top row.
        MiniState two = game.makeState(3);
        two.entities.clear();
        set(two, "sector", 2);
        set(two, "paddleWidth", 46);
        set(two, "broken", 60);
        bb.populateBricks(two);
        two.entities[3].hp = 1;
        save(render(game, two, MiniInput {}, 960, 540), "block-breaker-sector2-960");
    }
    {
        const MarbleRunGame mr;
        const MiniGameDefinition game = mr.definition();
        MiniState s = game.makeState(3);
        s.elapsed = 10;
        set(s, "board", 3);
        mr.setUpBoard(s);
        s.elapsed = 10.6;
        for (MiniEntity& e : s.entities)
            if (e.kind == "gem")
                e.hp = 0;
        set(s, "gems", 4);
        set(s, "x", 150);
        set(s, "y", 50);
        set(s, "brakeUntil", 10.7);
        set(s, "brakeReadyAt", 11);
        set(s, "fallX", 106);
        set(s, "fallY", 60);
        set(s, "fallUntil", 10.9);
        set(s, "roll", 2);
        mr.addSparks(s, 120, 90);
        save(render(game, s, MiniInput { 1, 1 }, 960, 540), "marble-run-open-960");
    }
    {
        const AlienAttackGame aa;
        const MiniGameDefinition game = aa.definition();
        MiniState s = game.makeState(3);
        s.elapsed = 10.0;
        set(s, "gunner", 14);
        set(s, "invulnerable", 1);
        set(s, "muzzle", 0.05);
        s.entities.push_back(make("laser", 100, 100, 3, 7));
        s.entities.push_back(make("enemyBolt", 200, 120, 4, 7, 0.05));
        s.entities.push_back(make("burst", 180, 70, 8, 8, 0.0, 1));
        s.entities.push_back(make("burst", 240, 90, 8, 8, 0.2, 2));
        save(render(game, s, MiniInput {}, 960, 540), "alien-attack-busy-960");
        set(s, "nextWave", 1);
        s.entities.erase(s.entities.begin(), s.entities.begin() + 18);
        save(render(game, s, MiniInput {}, 960, 540), "alien-attack-clear-960");
    }
    {
        const HoopsGame hg;
        const MiniGameDefinition game = hg.definition();
        MiniState s = game.makeState(3);
        game.action(s, MiniInput { 0.5, 0.5 });
        for (int f = 0; f < 20; ++f)
            game.step(s, 1.0 / 60, MiniInput {});
        set(s, "baskets", 4);
        set(s, "streak", 3);
        set(s, "hoopX", 250);
        set(s, "cheerUntil", s.elapsed + 1);
        set(s, "netUntil", s.elapsed + 1);
        set(s, "rimFlash", s.elapsed + 1);
        set(s, "boardFlash", s.elapsed + 1);
        hg.scoreBasket(s);
        save(render(game, s, MiniInput { 0.5, 0.1 }, 960, 540), "hoops-flying-960");
        MiniState miss = game.makeState(3);
        save(render(game, miss, MiniInput { 0.0, 1.0 }, 960, 540), "hoops-noarc-960");
    }
}

TEST(MiniGameDrawing, PlayedGallery)
{
    if (qEnvironmentVariableIsEmpty("PIMLOX_DRAW_DIR"))
        GTEST_SKIP() << "set PIMLOX_DRAW_DIR to render the gallery";
    struct Case
    {
        MiniGameDefinition game;
        int tapEvery;
    };
    const Case cases[] = { { BlockBreakerGame().definition(), 30 }, { MarbleRunGame().definition(), 50 },
        { AlienAttackGame().definition(), 14 }, { HoopsGame().definition(), 40 } };
    for (const Case& c : cases) {
        MiniState state = c.game.makeState(7);
        save(render(c.game, state, MiniInput {}), c.game.id + "-fresh");
        save(render(c.game, state, MiniInput {}, 960, 540), c.game.id + "-fresh-960");
        save(render(c.game, state, MiniInput {}, 700, 394), c.game.id + "-fresh-700");
        for (int frames : { 200, 900, 3000 }) {
            play(c.game, state, frames, MiniInput { 0.5 + 0.3 * std::sin(frames), 0.4 }, c.tapEvery);
            save(render(c.game, state, MiniInput { 0.55, 0.45 }, 960, 540),
                c.game.id + "-" + std::to_string(frames) + "-960");
        }
    }
}

TEST(BlockBreakerDrawing, PaddleBricksBallAndPromptSitWhereTheyBelong)
{
    const BlockBreakerGame bb;
    const MiniGameDefinition game = bb.definition();
    MiniState state = game.makeState(1);
    QImage image = render(game, state, MiniInput {});
    QImage big = render(game, state, MiniInput {}, 960, 540);
    // Paddle core cyan, its top edge white, a red end cap; the docked ball on it.
    EXPECT_EQ(image.pixel(150, 160), rgb(MiniPalette::cyan()));
    EXPECT_EQ(image.pixel(150, 154), rgb(MiniPalette::white()));
    EXPECT_EQ(image.pixel(135, 160), rgb(MiniPalette::red()));
    EXPECT_EQ(image.pixel(160, 150), rgb(MiniPalette::white()));
    // The first wall: red top row, cyan bottom row.
    EXPECT_EQ(image.pixel(40, 35), rgb(MiniPalette::red()));
    EXPECT_EQ(image.pixel(40, 77), rgb(MiniPalette::cyan()));
    EXPECT_EQ(image.pixel(274, 49), rgb(MiniPalette::orange()));
    // Walls, header bar and the empty progress bar.
    EXPECT_EQ(image.pixel(1, 100), rgb(MiniPalette::navy()));
    EXPECT_EQ(image.pixel(12, 100), rgb(MiniPalette::white()));
    EXPECT_EQ(image.pixel(307, 100), rgb(MiniPalette::white()));
    EXPECT_EQ(image.pixel(160, 18), rgb(MiniPalette::purple()));
    EXPECT_EQ(image.pixel(130, 8), rgb(MiniPalette::ink()));
    // Launch prompt and move hint while the ball waits; no danger line.
    EXPECT_GT(near(big, QRect(120, 132, 80, 9), MiniPalette::yellow()), 20);
    EXPECT_GT(near(big, QRect(130, 172, 60, 7), MiniPalette::cyan()), 10);
    EXPECT_GT(near(big, QRect(19, 5, 40, 8), MiniPalette::cyan()), 10);
    EXPECT_GT(near(big, QRect(250, 5, 50, 8), MiniPalette::yellow()), 10);
    EXPECT_EQ(near(big, QRect(18, 178, 8, 2), MiniPalette::red(), 160), 0);

    // In flight: a flashing paddle, some progress, the trail, no prompt, the danger line.
    game.action(state, MiniInput {});
    game.step(state, 1.0 / 60, MiniInput {});
    state.values["paddleFlash"] = state.elapsed + 0.1;
    state.values["broken"] = 28;
    image = render(game, state, MiniInput {});
    big = render(game, state, MiniInput {}, 960, 540);
    EXPECT_EQ(image.pixel(150, 160), rgb(MiniPalette::yellow()));
    EXPECT_EQ(image.pixel(124, 8), rgb(MiniPalette::green()));
    EXPECT_EQ(image.pixel(159, 8), rgb(MiniPalette::green()));
    EXPECT_EQ(image.pixel(160, 8), rgb(MiniPalette::ink()));
    EXPECT_EQ(near(big, QRect(120, 132, 80, 9), MiniPalette::yellow()), 0);
    EXPECT_GT(near(big, QRect(18, 178, 8, 2), MiniPalette::red(), 160), 10);

    // A full bar never grows past its 72 units.
    state.values["broken"] = 500;
    image = render(game, state, MiniInput {});
    big = render(game, state, MiniInput {}, 960, 540);
    EXPECT_EQ(image.pixel(195, 8), rgb(MiniPalette::green()));
    EXPECT_EQ(image.pixel(196, 8), rgb(MiniPalette::ink()));
}

TEST(BlockBreakerDrawing, SectorTwoTakesTheSecondPaletteAndArmour)
{
    const BlockBreakerGame bb;
    const MiniGameDefinition game = bb.definition();
    MiniState state = game.makeState(1);
    state.entities.clear();
    state.values["sector"] = 2;
    bb.populateBricks(state);
    state.entities[1].hp = 1; // cracked: looks like any other brick
    const QImage image = render(game, state, MiniInput {});
    QImage big = render(game, state, MiniInput {}, 960, 540);
    EXPECT_EQ(image.pixel(42, 35), rgb(MiniPalette::navy())); // armour slot on brick 0
    EXPECT_EQ(image.pixel(40 + 39, 35), rgb(MiniPalette::purple()));
    EXPECT_EQ(image.pixel(50, 49), rgb(MiniPalette::red()));
    EXPECT_EQ(image.pixel(50, 63), rgb(MiniPalette::green()));
    EXPECT_EQ(image.pixel(50, 77), rgb(MiniPalette::cyan()));
}

TEST(MarbleRunDrawing, MarbleGemsCupAndDashboardSitWhereTheyBelong)
{
    const MarbleRunGame mr;
    const MiniGameDefinition game = mr.definition();
    MiniState state = game.makeState(1);
    const QColor highlight = srgb(0.7f, 0.89f, 1.0f);
    QImage image = render(game, state, MiniInput {});
    QImage big = render(game, state, MiniInput {}, 960, 540);
    // The marble at the start, the closed cup with its padlock, gem 1 resting (time 1: no bob, no twinkle).
    EXPECT_EQ(image.pixel(41, 45), rgb(highlight));
    EXPECT_EQ(image.pixel(40, 43), rgb(MiniPalette::ink()));
    EXPECT_EQ(image.pixel(274, 42), rgb(MiniPalette::yellow()));
    EXPECT_EQ(image.pixel(275, 45), rgb(MiniPalette::ink()));
    EXPECT_EQ(image.pixel(281, 45), rgb(mr.woodDark));
    EXPECT_EQ(image.pixel(42, 120), rgb(MiniPalette::cyan()));
    // Wall 5's dark body, a hole's ink mouth, a yellow peg.
    EXPECT_EQ(image.pixel(91, 100), rgb(mr.woodDark));
    EXPECT_EQ(image.pixel(64, 85), rgb(MiniPalette::ink()));
    EXPECT_EQ(image.pixel(13, 28), rgb(MiniPalette::yellow()));
    // Dashboard: texts, a full cyan brake bar, the tilt dot at the centre.
    EXPECT_GT(near(big, QRect(12, 8, 50, 10), MiniPalette::yellow()), 10);
    EXPECT_GT(near(big, QRect(115, 8, 45, 10), MiniPalette::cyan()), 10);
    EXPECT_GT(near(big, QRect(210, 6, 45, 8), MiniPalette::white()), 5);
    EXPECT_EQ(image.pixel(270, 17), rgb(MiniPalette::cyan()));
    EXPECT_EQ(image.pixel(297, 13), rgb(MiniPalette::cyan()));

    // Blinking while frozen: hidden when the whole part of 12 t is odd.
    state.elapsed = 0.1;
    image = render(game, state, MiniInput {});
    big = render(game, state, MiniInput {}, 960, 540);
    EXPECT_NE(image.pixel(41, 45), rgb(highlight));

    // All gems taken: sockets with checks, an open green cup, its frame on even beats; braking; tilt dot at the
    // corner for a full tilt.
    state.elapsed = 4.0;
    for (MiniEntity& e : state.entities)
        if (e.kind == "gem")
            e.hp = 0;
    state.values["gems"] = 4;
    state.values["brakeUntil"] = 4.2;
    state.values["brakeReadyAt"] = 4.0 + 0.85 / 2;
    image = render(game, state, MiniInput { 1, 1 });
    big = render(game, state, MiniInput { 1, 1 }, 960, 540);
    EXPECT_EQ(image.pixel(281, 45), rgb(MiniPalette::green()));
    EXPECT_EQ(image.pixel(261, 50), rgb(MiniPalette::yellow()));
    EXPECT_EQ(image.pixel(289, 50), rgb(MiniPalette::yellow()));
    EXPECT_NE(image.pixel(42, 120), rgb(MiniPalette::cyan()));
    EXPECT_EQ(image.pixel(42 + 6, 47), rgb(mr.woodLight)); // brake ring
    EXPECT_EQ(image.pixel(304, 19), rgb(MiniPalette::cyan()));
    EXPECT_EQ(image.pixel(225, 17), rgb(MiniPalette::yellow()));
    EXPECT_EQ(image.pixel(245, 17), rgb(MiniPalette::navy()));
    EXPECT_GT(near(big, QRect(210, 6, 45, 8), MiniPalette::cyan()), 5);
}

TEST(AlienAttackDrawing, AliensShipGunnerAndBannerSitWhereTheyBelong)
{
    const AlienAttackGame aa;
    const MiniGameDefinition game = aa.definition();
    MiniState state = game.makeState(1);
    const QColor alienPink = srgb(1.0f, 0.2f, 0.6f);
    const QColor hullBlue = srgb(0.1f, 0.24f, 0.52f);
    const QColor boltPink = srgb(1.0f, 0.16f, 0.65f);
    QImage image = render(game, state, MiniInput {});
    QImage big = render(game, state, MiniInput {}, 960, 540);
    // Alien 1 (top row, sprite A): eye white, pupil ink, body purple; middle row pink, bottom row green.
    EXPECT_EQ(image.pixel(67, 30), rgb(MiniPalette::white()));
    EXPECT_EQ(image.pixel(68, 30), rgb(MiniPalette::ink()));
    EXPECT_EQ(image.pixel(66, 30), rgb(MiniPalette::purple()));
    EXPECT_EQ(image.pixel(66, 48), rgb(alienPink));
    EXPECT_EQ(image.pixel(66, 67), rgb(MiniPalette::green()));
    EXPECT_EQ(image.pixel(66, 33), rgb(MiniPalette::purple())); // first leg frame
    // The ship: white nose, hull blue core, orange flames.
    EXPECT_EQ(image.pixel(160, 147), rgb(MiniPalette::white()));
    EXPECT_EQ(image.pixel(160, 153), rgb(hullBlue));
    EXPECT_EQ(image.pixel(156, 161), rgb(MiniPalette::orange()));
    // Moon, tower 0's light and the labels.
    EXPECT_EQ(image.pixel(279, 54), rgb(srgb(0.21f, 0.14f, 0.39f)));
    EXPECT_EQ(image.pixel(2, 106), rgb(boltPink));
    // Tower 1 at x 14 with its top at 150; tower 0's first window row has column 1 lit next to dark wall.
    const QColor towerBlue = srgb(0.1f, 0.08f, 0.25f);
    EXPECT_EQ(image.pixel(14, 151), rgb(towerBlue));
    EXPECT_EQ(image.pixel(2, 124), rgb(towerBlue));
    EXPECT_NE(image.pixel(1, 124), rgb(towerBlue));
    EXPECT_EQ(image.pixel(27, 178), rgb(MiniPalette::ink()));
    EXPECT_GT(near(big, QRect(8, 7, 40, 8), MiniPalette::cyan()), 10);
    EXPECT_GT(near(big, QRect(262, 7, 50, 8), MiniPalette::purple()), 10);

    // The second leg frame, the gunner's marker, a hidden blinking ship under its shield, the muzzle flash.
    state.elapsed = 0.42; // both the legs (1.26) and the blink (5.04) on an odd beat
    state.values["gunner"] = 14; // row 2, column 1 at (106, 69)
    state.values["invulnerable"] = 1;
    state.values["muzzle"] = 0.05;
    image = render(game, state, MiniInput {});
    big = render(game, state, MiniInput {}, 960, 540);
    EXPECT_NE(image.pixel(66, 33), rgb(MiniPalette::purple()));
    EXPECT_EQ(image.pixel(105, 77), rgb(boltPink));
    EXPECT_EQ(image.pixel(106, 76), rgb(MiniPalette::white()));
    EXPECT_NE(image.pixel(160, 153), rgb(hullBlue));
    EXPECT_EQ(image.pixel(160, 143), rgb(MiniPalette::white()));
    EXPECT_EQ(image.pixel(158, 143), rgb(MiniPalette::yellow()));

    // Between waves: the banner over the field.
    state.elapsed = 10.0;
    state.values["nextWave"] = 0.5;
    image = render(game, state, MiniInput {});
    big = render(game, state, MiniInput {}, 960, 540);
    EXPECT_EQ(image.pixel(70, 80), rgb(MiniPalette::cyan()));
    EXPECT_EQ(image.pixel(249, 106), rgb(MiniPalette::cyan()));
    EXPECT_EQ(image.pixel(160, 153), rgb(hullBlue)); // shown on the even beat
    EXPECT_GT(near(big, QRect(120, 88, 80, 12), MiniPalette::yellow()), 20);
}

TEST(HoopsDrawing, BallHoopPreviewAndHudSitWhereTheyBelong)
{
    const HoopsGame hg;
    const MiniGameDefinition game = hg.definition();
    MiniState state = game.makeState(1);
    QImage image = render(game, state, MiniInput { 0.5, 0.5 });
    QImage big = render(game, state, MiniInput { 0.5, 0.5 }, 960, 540);
    // The ball resting in the player's hands.
    EXPECT_EQ(image.pixel(56, 127), rgb(MiniPalette::yellow()));
    EXPECT_EQ(image.pixel(60, 132), rgb(MiniPalette::red()));
    EXPECT_EQ(image.pixel(54, 130), rgb(MiniPalette::orange()));
    // Rim red under its orange highlight, the white backboard, the pole.
    EXPECT_EQ(image.pixel(230, 70), rgb(MiniPalette::red()));
    EXPECT_EQ(image.pixel(230, 69), rgb(MiniPalette::orange()));
    EXPECT_EQ(image.pixel(258, 50), rgb(MiniPalette::white()));
    EXPECT_EQ(image.pixel(274, 100), rgb(MiniPalette::ink()));
    // On target at the centre aim: a green cross over the rim and the green label.
    EXPECT_EQ(image.pixel(236, 65), rgb(MiniPalette::green()));
    EXPECT_GT(near(big, QRect(100, 104, 70, 7), MiniPalette::green()), 10);
    // HUD: balls, buckets, the arc meter half full, the floor and the player's mark.
    EXPECT_GT(near(big, QRect(8, 6, 40, 8), MiniPalette::yellow()), 10);
    EXPECT_GT(near(big, QRect(262, 6, 50, 8), MiniPalette::cyan()), 10);
    EXPECT_EQ(image.pixel(40, 169), rgb(MiniPalette::orange()));
    EXPECT_EQ(image.pixel(70, 169), rgb(MiniPalette::navy()));
    EXPECT_EQ(image.pixel(60, 166), rgb(MiniPalette::white()));
    EXPECT_EQ(image.pixel(50, 156), rgb(MiniPalette::white()));
    EXPECT_EQ(image.pixel(200, 90), rgb(MiniPalette::navy()));

    // No arc up to the rim: the yellow hint and no cross.
    image = render(game, state, MiniInput { 0.0, 1.0 });
    big = render(game, state, MiniInput { 0.0, 1.0 }, 960, 540);
    EXPECT_NE(image.pixel(236 - 62, 65), rgb(MiniPalette::yellow()));
    EXPECT_GT(near(big, QRect(90, 104, 90, 7), MiniPalette::yellow()), 10);
    EXPECT_EQ(near(big, QRect(90, 104, 90, 7), MiniPalette::green()), 0);
    EXPECT_EQ(image.pixel(40, 169), rgb(MiniPalette::navy()));

    // In the air: no preview; after baskets the moving-rim arrow and the streak.
    game.action(state, MiniInput { 0.5, 0.5 });
    for (int f = 0; f < 10; ++f)
        game.step(state, 1.0 / 60, MiniInput {});
    state.values["baskets"] = 3;
    state.values["streak"] = 2;
    state.values["rimFlash"] = state.elapsed + 0.1;
    image = render(game, state, MiniInput { 0.5, 0.5 });
    big = render(game, state, MiniInput { 0.5, 0.5 }, 960, 540);
    EXPECT_NE(image.pixel(236, 65), rgb(MiniPalette::green()));
    EXPECT_EQ(near(big, QRect(100, 104, 70, 7), MiniPalette::green()), 0);
    EXPECT_EQ(image.pixel(230, 70), rgb(MiniPalette::yellow()));
    EXPECT_EQ(image.pixel(216, 53), rgb(MiniPalette::cyan()));
    EXPECT_GT(near(big, QRect(262, 168, 50, 8), MiniPalette::ink()), 10);
}

namespace {

struct Drawn
{
    MiniGameDefinition game;
    MiniState state;
};

// Each game in a busy state: entities of every kind, timers running.
std::vector<Drawn> busyStates()
{
    std::vector<Drawn> all;
    const MiniGameDefinition games[] = { BlockBreakerGame().definition(), MarbleRunGame().definition(),
        AlienAttackGame().definition(), HoopsGame().definition() };
    for (const MiniGameDefinition& game : games) {
        MiniState state = game.makeState(11);
        for (int f = 0; f < 400; ++f) {
            game.step(state, 1.0 / 60, MiniInput { 0.5 + 0.4 * std::sin(f * 0.05), 0.3 });
            if (f % 25 == 0)
                game.action(state, MiniInput { 0.5, 0.5 });
        }
        all.push_back({ game, state });
    }
    return all;
}

} // namespace

TEST(MiniGameDrawing, DrawingLeavesTheStateAsItWas)
{
    for (const Drawn& d : busyStates()) {
        SCOPED_TRACE(d.game.id);
        const MiniState before = d.state;
        MiniState drawn = d.state;
        render(d.game, drawn, MiniInput { 0.3, 0.7 });
        render(d.game, drawn, MiniInput { 0.3, 0.7 }, 960, 540);
        EXPECT_EQ(drawn, before);
        EXPECT_EQ(drawn.encode(), before.encode());
    }
}

TEST(MiniGameDrawing, ExtremeAndNonFiniteValuesDrawWithoutCrashing)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double big = std::numeric_limits<double>::max();
    const double extremes[] = { 1e300, -1e300, big, -big, 1e9, -1e9, inf, -inf, nan, -0.0 };
    for (const Drawn& d : busyStates()) {
        SCOPED_TRACE(d.game.id);
        // Every key the game knows, plus the drawing's own, each pushed to every extreme at once.
        MiniState seed = d.state;
        for (const char* key : { "sector", "paddleX", "paddleWidth", "flying", "ballX", "ballY", "ballVX", "ballVY",
                 "paddleFlash", "broken", "board", "x", "y", "gems", "roll", "brakeUntil", "brakeReadyAt",
                 "respawnUntil", "fallX", "fallY", "fallUntil", "shipX", "wave", "gunner", "muzzle", "invulnerable",
                 "nextWave", "victory", "balls", "hoopX", "hoopY", "spin", "releaseUntil", "netUntil", "cheerUntil",
                 "boardFlash", "rimFlash", "baskets", "streak" })
            seed.values.emplace(key, 0);
        for (const double v : extremes) {
            MiniState state = seed;
            for (auto& entry : state.values)
                entry.second = v;
            state.elapsed = v;
            for (MiniEntity& e : state.entities) {
                e.x = e.y = e.vx = e.vy = e.w = e.h = e.age = e.value = v;
                e.hp = std::numeric_limits<std::int64_t>::min();
            }
            render(d.game, state, MiniInput { v, v });
            render(d.game, state, MiniInput { v, v }, 960, 540);
        }
        // Far more entities than a valid state holds, each with a huge size: the frame stays bounded.
        MiniState crowded = d.state;
        for (const char* kind :
            { "brick", "spark", "hole", "wall", "gem", "finish", "alien", "laser", "enemyBolt", "burst", "confetti" }) {
            MiniEntity e = make(kind, 160, 90, 1e12, 1e12, 0.1, 1);
            e.hp = std::numeric_limits<std::int64_t>::max();
            crowded.entities.insert(crowded.entities.end(), 400, e);
        }
        const QImage image = render(d.game, crowded, MiniInput {});
        EXPECT_FALSE(image.isNull());
    }
}

TEST(MiniPixels, SnapsCutsAndSkipsShapes)
{
    testsupport::app();
    QImage image(320, 180, QImage::Format_ARGB32);
    image.fill(Qt::black);
    const std::string_view rows[] = { "a.a", " aa" };
    const MiniPixels::Ink legend[] = { { 'a', MiniPalette::red() } };
    {
        QPainter painter(&image);
        MiniPixels px(painter);
        px.fill(10.7, 10.2, 1.1, 0.3, MiniPalette::white()); // (10, 10) 2 x 1
        px.fill(std::numeric_limits<double>::quiet_NaN(), 20, 5, 5, MiniPalette::white());
        px.fill(30, 20, std::numeric_limits<double>::quiet_NaN(), 5, MiniPalette::white());
        px.pixelMap(50, 50, rows, legend, 2);
        // A disc far larger than the playfield is cut to it; its centre row still spans the field.
        px.disc(160, 500, 1e9, MiniPalette::navy());
        // A rectangle reaching from far off the field to infinity covers the field's bottom strip.
        px.fill(-1e300, 176, std::numeric_limits<double>::infinity(), 2, MiniPalette::green());
    }
    EXPECT_EQ(image.pixel(10, 10), rgb(MiniPalette::white()));
    EXPECT_EQ(image.pixel(11, 10), rgb(MiniPalette::white()));
    EXPECT_EQ(image.pixel(12, 10), rgb(Qt::black));
    EXPECT_EQ(image.pixel(10, 11), rgb(Qt::black));
    EXPECT_EQ(image.pixel(32, 22), rgb(Qt::black));
    EXPECT_EQ(image.pixel(51, 51), rgb(MiniPalette::red()));
    EXPECT_EQ(image.pixel(52, 50), rgb(Qt::black));
    EXPECT_EQ(image.pixel(55, 51), rgb(MiniPalette::red()));
    EXPECT_EQ(image.pixel(50, 52), rgb(Qt::black));
    EXPECT_EQ(image.pixel(53, 53), rgb(MiniPalette::red()));
    EXPECT_EQ(image.pixel(0, 176), rgb(MiniPalette::green()));
    EXPECT_EQ(image.pixel(319, 177), rgb(MiniPalette::green()));
    // The disc is cut to radius 400: it reaches y 100 at the centre column and not the top-left corner.
    EXPECT_EQ(image.pixel(160, 100), rgb(MiniPalette::navy()));
    EXPECT_EQ(image.pixel(0, 0), rgb(Qt::black));
}

// In any pass of a layered frame a scope without a frame draws every shape whole, a moving one included, as drawing
// in place does; the pass is the current one again after it.
TEST(MiniPixels, AScopeWithoutAFrameDrawsWholeInsideAnyPass)
{
    testsupport::app();
    using Pass = MiniLayers::Pass;
    for (const Pass pass : { Pass::survey, Pass::layer, Pass::moving }) {
        SCOPED_TRACE(int(pass));
        // A moving pass whose area is empty: nothing of it is drawn again.
        MiniLayers::Frame frame(pass, 1);
        QImage image(320, 180, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            const MiniLayers::Scope layered(frame);
            MiniPixels px(painter);
            px.fill(10, 10, 4, 4, MiniPalette::white());
            {
                const MiniLayers::Scope whole(nullptr);
                EXPECT_EQ(MiniLayers::Frame::current(), nullptr);
                px.fill(20, 10, 4, 4, MiniPalette::red());
                const MiniPixels::Moving moving(px);
                px.fill(30, 10, 4, 4, MiniPalette::green());
            }
            EXPECT_EQ(MiniLayers::Frame::current(), &frame);
        }
        EXPECT_EQ(image.pixel(11, 11), rgb(pass == Pass::layer ? MiniPalette::white() : QColor(Qt::black)));
        EXPECT_EQ(image.pixel(21, 11), rgb(MiniPalette::red()));
        EXPECT_EQ(image.pixel(31, 11), rgb(MiniPalette::green()));
    }
    EXPECT_EQ(MiniLayers::Frame::current(), nullptr);
}

TEST(MiniPixels, WholeUnitRowsMeetWithoutSeamsAtAnyViewSize)
{
    testsupport::app();
    // Sizes that are no whole multiple of the playfield, stretched or not, and one that is.
    for (const QSize size : { QSize(1013, 677), QSize(1000, 563), QSize(777, 437), QSize(960, 540) }) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::black);
        const double sx = size.width() / 320.0;
        const double sy = size.height() / 180.0;
        {
            QPainter painter(&image);
            painter.scale(sx, sy);
            MiniPixels px(painter);
            // Rows of one unit, opaque and at half opacity, and columns of one unit next to each other.
            for (int y = 40; y < 80; ++y)
                px.fill(20, y, 100, 1, MiniPalette::white());
            for (int y = 40; y < 80; ++y)
                px.fill(140, y, 100, 1, MiniDraw::withOpacity(MiniPalette::red(), 0.5));
            for (int x = 20; x < 120; ++x)
                px.fill(x, 100, 1, 40, MiniPalette::cyan());
        }
        const auto uniform = [&](QRectF units, QRgb expected) {
            const QRect inside(int(std::ceil(units.left() * sx)) + 1, int(std::ceil(units.top() * sy)) + 1,
                int(units.width() * sx) - 3, int(units.height() * sy) - 3);
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x = inside.left(); x <= inside.right(); ++x)
                    if (image.pixel(x, y) != expected)
                        return ::testing::AssertionFailure()
                            << size.width() << " x " << size.height() << ": device pixel (" << x << ", " << y << ") is "
                            << QColor(image.pixel(x, y)).name().toStdString();
            return ::testing::AssertionSuccess();
        };
        EXPECT_TRUE(uniform(QRectF(20, 40, 100, 40), rgb(MiniPalette::white())));
        EXPECT_TRUE(uniform(QRectF(140, 40, 100, 40), image.pixel(int(190 * sx), int(60 * sy))));
        EXPECT_TRUE(uniform(QRectF(20, 100, 100, 40), rgb(MiniPalette::cyan())));
    }
}
