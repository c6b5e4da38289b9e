// Rally and tennis drawings: key elements where they belong, state untouched, extreme restored values survive.
#include "MiniGames/RallyGame.h"
#include "MiniGames/TennisGame.h"

#include "MiniGames/MiniGameCanvas.h"
#include "RallyPlainDrawing.h"
#include "TestSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kHuge = 1e300;

// Renders a state the way the mini-game canvas does: playfield scaled to the image, filled with ink first.
QImage render(const MiniGameDefinition& game, const MiniState& state, int width = 320, int height = 180)
{
    testsupport::app();
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.scale(width / 320.0, height / 180.0);
    painter.fillRect(QRectF(0, 0, 320, 180), MiniPalette::ink());
    game.draw(painter, state, MiniInput { 0.5, 0.5 });
    painter.end();
    return image;
}

bool near(const QColor& a, const QColor& b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Whether playfield unit (x, y) of an image rendered at 320 x 180 shows the colour.
::testing::AssertionResult shows(const QImage& image, int x, int y, const QColor& expected)
{
    const QColor found = image.pixelColor(x, y);
    if (near(found, expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << found.name().toStdString()
                                         << ", expected " << expected.name().toStdString();
}

QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

// The colour seen where `top` at `opacity` is laid over `under`.
QColor over(const QColor& top, double opacity, const QColor& under)
{
    const auto mix = [&](double a, double b) { return a * opacity + b * (1 - opacity); };
    return QColor::fromRgbF(float(mix(top.redF(), under.redF())), float(mix(top.greenF(), under.greenF())),
        float(mix(top.blueF(), under.blueF())));
}

MiniEntity entity(const char* kind, double x, double y, double value = 0)
{
    MiniEntity e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.value = value;
    e.hp = 1;
    return e;
}

// Drives rally toward the nearest token ahead (the road's centre when there is none), taps every `tapEvery`
// seconds, and keeps the run alive so that late pictures still have traffic on the road.
void drive(const RallyGame& rally, const MiniGameDefinition& game, MiniState& state, double seconds, double tapEvery)
{
    const int frames = int(seconds * 60);
    double nextTap = state.elapsed + tapEvery;
    for (int i = 0; i < frames && !state.finished; ++i) {
        double target = rally.roadCenter(rally.playerY, state);
        double best = -1e9;
        for (const MiniEntity& e : state.entities) {
            if (e.kind == "token" && e.y < rally.playerY && e.y > best) {
                best = e.y;
                target = e.x;
            }
        }
        const MiniInput input { (target - 160) / 250 + 0.5, 0.5 };
        game.step(state, 1.0 / 60, input);
        if (state.elapsed >= nextTap) {
            game.action(state, input);
            nextTap += tapEvery;
        }
        state.lives = 3;
    }
}

// Plays tennis with the player under the ball, tapping in the sweet spot of each flight.
void rallyTennis(const MiniGameDefinition& game, MiniState& state, double seconds)
{
    const int frames = int(seconds * 60);
    for (int i = 0; i < frames && !state.finished; ++i) {
        const MiniInput input { (state["toX"] - 70) / 180, 0.5 };
        game.step(state, 1.0 / 60, input);
        if (state["phase"] == 1 && TennisGame::progress(state) > 0.92)
            game.action(state, input);
    }
}

} // namespace

TEST(RallyTennisLooks, SavesPicturesWhenAsked)
{
    const QByteArray dir = qgetenv("PIMLOX_SAVE_DRAWINGS");
    if (dir.isEmpty())
        GTEST_SKIP() << "set PIMLOX_SAVE_DRAWINGS to a directory to write the pictures";
    const auto save = [&](const MiniGameDefinition& game, const MiniState& state, const char* name) {
        render(game, state).save(QString::fromUtf8(dir) + "/" + name + "-320.png");
        render(game, state, 960, 540).save(QString::fromUtf8(dir) + "/" + name + "-960.png");
        render(game, state, 1000, 563).save(QString::fromUtf8(dir) + "/" + name + "-1000.png");
    };

    const RallyGame rallyGame;
    const MiniGameDefinition rally = rallyGame.definition();
    MiniState r = rally.makeState(11);
    save(rally, r, "rally-fresh");
    drive(rallyGame, rally, r, 24, 6);
    save(rally, r, "rally-mid");
    drive(rallyGame, rally, r, 0.3, 100);
    rally.action(r, MiniInput {});
    drive(rallyGame, rally, r, 0.3, 100);
    r.values["offRoad"] = 0.3;
    save(rally, r, "rally-turbo");
    drive(rallyGame, rally, r, 60, 7);
    r.lives = 1;
    r.values["invulnerable"] = 1;
    r.message = "TRAFFIC! -1 LIFE";
    r.messageUntil = r.elapsed + 1;
    save(rally, r, "rally-late");

    const MiniGameDefinition tennis = TennisGame().definition();
    MiniState t = tennis.makeState(5);
    save(tennis, t, "tennis-fresh");
    rallyTennis(tennis, t, 2.6);
    save(tennis, t, "tennis-far");
    while (TennisGame::progress(t) < 0.86 && !t.finished)
        tennis.step(t, 1.0 / 60, MiniInput { 0.5, 0.5 });
    save(tennis, t, "tennis-hit");
    t.values["swing"] = 0.2;
    t.values["points"] = 2;
    t.values["phase"] = 0;
    t.values["combo"] = 3;
    t.values["bounceFlash"] = 0.2;
    t.values["bounceX"] = 150;
    t.values["bounceY"] = 115;
    t.message = "POINT WON! +150";
    t.messageUntil = t.elapsed + 1;
    save(tennis, t, "tennis-point");
    t.values["phase"] = 1;
    rallyTennis(tennis, t, 30);
    while (!(t["phase"] == 2 && t["ballY"] < 99) && !t.finished)
        rallyTennis(tennis, t, 1.0 / 60);
    save(tennis, t, "tennis-return");
    rallyTennis(tennis, t, 24);
    t.lives = 2;
    save(tennis, t, "tennis-late");
}

namespace {

struct RallyDrawing : ::testing::Test
{
    RallyGame game;
    MiniGameDefinition definition = game.definition();
    MiniState state = game.makeState(3);
    const QColor asphalt = rgb(0.22, 0.25, 0.31);
};

struct TennisDrawing : ::testing::Test
{
    TennisGame game;
    MiniGameDefinition definition = game.definition();
    MiniState state = game.makeState(3);
};

} // namespace

TEST_F(RallyDrawing, FreshStateShowsRoadKerbsCarPipsGaugeAndBanner)
{
    const QImage image = render(definition, state);
    // Row 60 lies in kerb band 6 (white), row 75 in band 7 (red); the asphalt is 108 wide around the centre.
    for (const int y : { 60, 75 }) {
        const double c = game.roadCenter(y, state);
        EXPECT_TRUE(shows(image, int(std::floor(c)) + 5, y, asphalt));
        EXPECT_TRUE(shows(image, int(std::floor(c - 54)), y, asphalt));
        EXPECT_TRUE(shows(image, int(std::floor(c - 58)) + 1, y, y == 60 ? MiniPalette::white() : MiniPalette::red()));
        EXPECT_TRUE(shows(image, int(std::floor(c - 61)), y, rgb(0.39, 0.39, 0.33)));
    }
    EXPECT_TRUE(shows(image, 5, 100, rgb(0.04, 0.49, 0.72))) << "the lake on the left";

    // The red car centred at (160, 145): body, yellow lamp, white stripe, dark bumper bar.
    EXPECT_TRUE(shows(image, 155, 146, MiniPalette::red()));
    EXPECT_TRUE(shows(image, 154, 149, MiniPalette::yellow()));
    EXPECT_TRUE(shows(image, 159, 144, MiniPalette::white()));
    EXPECT_TRUE(shows(image, 165, 152, MiniPalette::ink()));

    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(shows(image, 138 + 9 * i, 10, MiniPalette::red()));
        EXPECT_TRUE(shows(image, 139 + 9 * i, 6, MiniPalette::white()));
    }
    EXPECT_TRUE(shows(image, 34, 173, MiniPalette::cyan()));
    EXPECT_TRUE(shows(image, 80, 175, MiniPalette::cyan())) << "a full gauge is 47 wide";
    EXPECT_TRUE(shows(image, 212, 173, MiniPalette::navy())) << "no progress yet";
    EXPECT_TRUE(shows(image, 0, 18, MiniPalette::red()));

    // "FIND THE GAP · TAP FOR TURBO": 28 characters, a box 136 wide from x 92.
    const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 25; };
    EXPECT_TRUE(dark(92, 24));
    EXPECT_TRUE(dark(227, 37));
    EXPECT_FALSE(dark(91, 24));
    EXPECT_FALSE(dark(228, 24));
    EXPECT_FALSE(dark(160, 38));

    // The same scene at 960 x 540: every unit is a 3 x 3 block.
    const QImage wide = render(definition, state, 960, 540);
    EXPECT_TRUE(near(wide.pixelColor(3 * 155, 3 * 146), MiniPalette::red()));
    EXPECT_TRUE(near(wide.pixelColor(3 * 155 + 2, 3 * 146 + 2), MiniPalette::red()));
    EXPECT_TRUE(near(wide.pixelColor(3 * 154 + 1, 3 * 149 + 1), MiniPalette::yellow()));
}

TEST_F(RallyDrawing, RoadRowsMeetWithoutSeamsAtAnyViewSize)
{
    // 1000 x 563 is no whole multiple of the playfield; the verge and kerb below the asphalt must not show
    // between its rows.
    const QImage image = render(definition, state, 1000, 563);
    const double sx = 1000 / 320.0;
    const double sy = 563 / 180.0;
    for (int py = int(60 * sy) + 1; py < int(76 * sy); ++py) {
        const int y = int(py / sy);
        const int px = int((std::floor(game.roadCenter(y, state)) + 5.5) * sx);
        EXPECT_TRUE(near(image.pixelColor(px, py), asphalt)) << "device row " << py;
    }
}

TEST_F(RallyDrawing, TokensAndTrafficInDepthOrderWithTheirColours)
{
    state.entities = { entity("token", 200, 80), entity("traffic", 120, 60, 1.7), entity("traffic", 150, 60, -3),
        entity("traffic", 180, 60, 9) };
    QImage image = render(definition, state);
    EXPECT_TRUE(shows(image, 203, 80, MiniPalette::orange()));
    EXPECT_TRUE(shows(image, 200, 80, MiniPalette::yellow()));
    EXPECT_TRUE(shows(image, 199, 80, MiniPalette::white()));
    // Body cell (column 2, row 8) of a car centred at (x, 60) is the unit (x - 5, 61).
    EXPECT_TRUE(shows(image, 115, 61, MiniPalette::yellow()));
    EXPECT_TRUE(shows(image, 145, 61, MiniPalette::cyan()));
    EXPECT_TRUE(shows(image, 175, 61, MiniPalette::purple()));

    // Equal y: list order decides; a nearer object covers a farther one whatever the list order.
    state.entities = { entity("traffic", 200, 100), entity("token", 200, 100) };
    EXPECT_TRUE(shows(render(definition, state), 203, 100, MiniPalette::orange()));
    state.entities = { entity("token", 200, 100), entity("traffic", 200, 100) };
    EXPECT_TRUE(shows(render(definition, state), 203, 100, MiniPalette::cyan()));
    state.entities = { entity("token", 200, 101), entity("traffic", 200, 100) };
    EXPECT_TRUE(shows(render(definition, state), 203, 101, MiniPalette::orange()));
}

TEST_F(RallyDrawing, TurboDustBlinkLivesAndGauge)
{
    state.messageUntil = 0;
    state.values["boost"] = 0.5;
    state.values["cooldown"] = 2.4;
    state.values["offRoad"] = 0.2;
    state.elapsed = 0.1875; // 12 * elapsed = 2.25: an even frame, the car shows
    state.values["invulnerable"] = 1;
    state.lives = 0;
    QImage image = render(definition, state);
    // 20 * elapsed = 3.75: flames 7 long below the car, orange outside, yellow inside.
    EXPECT_TRUE(shows(image, 156, 161, MiniPalette::orange()));
    EXPECT_TRUE(shows(image, 157, 158, MiniPalette::yellow()));
    EXPECT_TRUE(shows(image, 156, 161, MiniPalette::orange()));
    EXPECT_FALSE(shows(image, 156, 162, MiniPalette::orange()));
    // Dust puffs beside the flames.
    EXPECT_TRUE(shows(image, 152, 156, over(MiniPalette::yellow(), 0.7, asphalt)));
    EXPECT_TRUE(shows(image, 155, 146, MiniPalette::red()));
    // Half the cooldown left: 24 units of the gauge, orange while the boost lasts.
    EXPECT_TRUE(shows(image, 57, 173, MiniPalette::orange()));
    EXPECT_TRUE(shows(image, 58, 173, MiniPalette::navy()));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(shows(image, 138 + 9 * i, 10, MiniPalette::navy()));

    state.elapsed = 0.125; // 12 * elapsed = 1.5: an odd frame, the car is left out
    image = render(definition, state);
    EXPECT_FALSE(shows(image, 155, 146, MiniPalette::red()));
    EXPECT_FALSE(shows(image, 154, 149, MiniPalette::yellow()));
}

TEST_F(TennisDrawing, FreshStateShowsCourtPlayersNetAndHud)
{
    state.messageUntil = 0;
    const QImage image = render(definition, state);
    EXPECT_TRUE(shows(image, 140, 130, rgb(0.34, 0.66, 0.24))) << "stripe B on row 130";
    EXPECT_TRUE(shows(image, 140, 118, rgb(0.23, 0.53, 0.21))) << "stripe A on row 118";
    EXPECT_TRUE(shows(image, 100, 153, MiniPalette::white())) << "the near baseline";
    EXPECT_TRUE(shows(image, 160, 110, MiniPalette::white())) << "the centre service line";
    EXPECT_TRUE(shows(image, 72, 95, MiniPalette::white())) << "the left net post";
    EXPECT_TRUE(shows(image, 100, 89, MiniPalette::white())) << "the net's tape";
    // The player in red at the near line, the opponent in cyan at the far one, both at x 160.
    EXPECT_TRUE(shows(image, 158, 148, MiniPalette::red()));
    EXPECT_TRUE(shows(image, 159, 50, MiniPalette::cyan()));
    // The player's racket on the right while the ball is level with the player.
    EXPECT_TRUE(shows(image, 176, 145, MiniPalette::yellow()));
    EXPECT_TRUE(shows(image, 170, 145, MiniPalette::ink()));
    EXPECT_TRUE(shows(image, 172, 145, MiniPalette::white())) << "a string";
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(shows(image, 189 + 9 * i, 9, MiniPalette::yellow()));
    EXPECT_TRUE(shows(image, 0, 17, MiniPalette::green()));
    EXPECT_TRUE(shows(image, 200, 173, MiniPalette::yellow())) << "the sweet spot of the timing bar";
    EXPECT_TRUE(shows(image, 20, 52, rgb(0.05, 0.28, 0.17)) || shows(image, 24, 52, rgb(0.05, 0.28, 0.17)));
}

TEST_F(TennisDrawing, BallHitZoneMarkerRacketSideAndLives)
{
    state.messageUntil = 0;
    state.values["phase"] = 1;
    state.values["ballX"] = 200;
    state.values["ballY"] = 130;
    state.values["flight"] = 0;
    state.values["flightDuration"] = 1;
    state.values["toX"] = 160;
    state.lives = 2;
    QImage image = render(definition, state);
    // Projected x of 200 on row 130 is 199.7; at progress 0 the ball sits on the ground.
    EXPECT_TRUE(shows(image, 201, 130, MiniPalette::yellow()));
    EXPECT_TRUE(shows(image, 198, 129, MiniPalette::white()));
    // The cyan hit zone around x 160 on row 149 before progress 0.8; the marker at the bar's start.
    EXPECT_FALSE(shows(image, 150, 149, MiniPalette::yellow()));
    EXPECT_GT(qBlue(image.pixel(150, 149)), 120) << "cyan at 0.6 over the court";
    EXPECT_TRUE(shows(image, 121, 169, MiniPalette::white()));
    EXPECT_TRUE(shows(image, 189, 9, MiniPalette::yellow()));
    EXPECT_TRUE(shows(image, 198, 9, MiniPalette::yellow()));
    EXPECT_TRUE(shows(image, 207, 9, MiniPalette::navy()));

    // From progress 0.8 the zone turns yellow; progress 0.55 puts the marker at x 166.
    state.values["flight"] = 0.85;
    image = render(definition, state);
    EXPECT_TRUE(shows(image, 150, 149, MiniPalette::yellow()));
    EXPECT_TRUE(shows(image, 150, 147, MiniPalette::yellow()));
    state.values["flight"] = 0.55;
    EXPECT_TRUE(shows(render(definition, state), 166, 170, MiniPalette::white()));

    // A ball to the player's left puts the racket on the left.
    state.values["ballX"] = 120;
    image = render(definition, state);
    EXPECT_TRUE(shows(image, 143, 145, MiniPalette::yellow()));
    EXPECT_FALSE(shows(image, 176, 145, MiniPalette::yellow()));

    // In phase 0 neither ball nor zone nor marker.
    state.values["phase"] = 0;
    state.values["ballX"] = 200;
    image = render(definition, state);
    EXPECT_FALSE(shows(image, 201, 130, MiniPalette::yellow()));
    EXPECT_FALSE(shows(image, 150, 149, MiniPalette::yellow()));
    EXPECT_TRUE(shows(image, 166, 170, MiniPalette::ink()));
}

TEST_F(TennisDrawing, BallBeyondTheNetIsCoveredByItAndNearerOneIsNot)
{
    state.messageUntil = 0;
    state.values["phase"] = 1;
    state.values["ballX"] = 160;
    state.values["flight"] = 0;
    state.values["flightDuration"] = 1;
    state.values["ballY"] = 98;
    const QImage beyond = render(definition, state);
    const QColor covered = beyond.pixelColor(159, 98);
    EXPECT_FALSE(near(covered, MiniPalette::yellow(), 20)) << "the net's body darkens the ball";
    EXPECT_GT(covered.red(), 100) << "yet the ball shows through";
    state.values["ballY"] = 99;
    EXPECT_TRUE(shows(render(definition, state), 159, 99, MiniPalette::yellow()));
}

TEST_F(TennisDrawing, BannerBoxIsWholeUnits)
{
    state.message = "MISSED BALL \u00b7 -1 LIFE";
    state.messageUntil = 1;
    const QImage image = render(definition, state);
    const auto box = [&](int x) { return image.pixelColor(x, 25).green() < 25; };
    EXPECT_FALSE(box(108));
    EXPECT_TRUE(box(109));
    EXPECT_TRUE(box(209));
    EXPECT_FALSE(box(210));
}

TEST(RallyTennisDrawing, DrawingLeavesTheStateUnchanged)
{
    for (const MiniGameDefinition& game : { RallyGame().definition(), TennisGame().definition() }) {
        MiniState state = game.makeState(21);
        for (int i = 0; i < 600; ++i) {
            game.step(state, 1.0 / 60, MiniInput { 0.5, 0.5 });
            if (i % 97 == 0)
                game.action(state, MiniInput { 0.4, 0.5 });
        }
        const MiniState before = state;
        (void)render(game, state);
        EXPECT_EQ(state, before) << game.id;
    }
}

TEST(RallyTennisDrawing, ExtremeAndNonFiniteValuesDrawWithoutFailing)
{
    const std::vector<double> numbers { kNaN, kHuge, -kHuge, std::numeric_limits<double>::infinity(), -1e9, 1e18 };
    for (const MiniGameDefinition& game : { RallyGame().definition(), TennisGame().definition() }) {
        for (const double n : numbers) {
            MiniState state = game.makeState(4);
            for (const char* key : { "distance", "carX", "boost", "offRoad", "invulnerable", "speed", "cooldown",
                     "phase", "ballX", "ballY", "flight", "flightDuration", "toX", "playerX", "opponentX", "swing",
                     "opponentSwing", "bounceFlash", "bounceX", "bounceY", "points", "combo" })
                state.values[key] = n;
            state.values["phase"] = std::isnan(n) ? kNaN : 1;
            state.elapsed = n;
            state.duration = n;
            state.messageUntil = kHuge;
            state.score = std::numeric_limits<std::int64_t>::max();
            state.lives = std::numeric_limits<std::int64_t>::min();
            state.message = std::string(200000, 'W') + "\u00b7";
            for (int i = 0; i < 2000; ++i)
                state.entities.push_back(entity(i % 2 ? "token" : "traffic", i % 3 ? n : 160, i % 5 ? 100 : n, n));
            const MiniState before = state;
            const QImage image = render(game, state);
            EXPECT_EQ(image.width(), 320);
            // The state holds NaN, so compare what does not: the entities' count and the message.
            EXPECT_EQ(state.entities.size(), before.entities.size());
            EXPECT_EQ(state.message, before.message);
        }
    }
}

namespace {

// A frame on an image of `size` logical pixels at `ratio` whose playfield starts `offset` logical pixels in (as a
// canvas inside a window does): the game's drawing as the canvas paints it, or the plain one.
QImage rallyFrame(const MiniState& state, QSize size, qreal ratio, QPointF offset, bool plain)
{
    const RallyGame rally;
    const MiniGameDefinition game = rally.definition();
    const QSize pixels(int(std::ceil((size.width() + 2 * offset.x()) * ratio)),
        int(std::ceil((size.height() + 2 * offset.y()) * ratio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.translate(offset);
    if (plain) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.scale(size.width() / 320.0, size.height() / 180.0);
        plainrally::frame(rally, painter, state);
    } else {
        MiniGameCanvas::paint(painter, QSizeF(size), game, state, MiniInput {});
    }
    painter.end();
    return image;
}

} // namespace

// The road, the grass beside it and the sprites are filled in fewer, larger pieces than the shapes they stand for:
// frames of a played run (traffic, tokens, turbo, crashes, dust and the blinking car) and damaged states must be,
// pixel for pixel, the frames those shapes give one by one, at whole and fractional pixel ratios and offsets.
TEST(RallyPicture, FramesMatchTheShapesDrawnOneByOne)
{
    testsupport::app();
    const RallyGame rally;
    const MiniGameDefinition game = rally.definition();
    std::vector<MiniState> states;
    MiniState state = game.makeState(7);
    for (int f = 0; f < 60 * 50; ++f) {
        // Weaving across the road, so the car leaves it now and then and meets traffic.
        const MiniInput input { 0.5 + 0.5 * std::sin(f * 0.013), 0.5 };
        game.step(state, 1.0 / 60, input);
        if (f % 311 == 0)
            game.action(state, input);
        if (state.lives < 2)
            state.lives = 3;
        if (f % 97 == 0)
            states.push_back(state);
    }
    for (const double damaged : { kNaN, kHuge, -1e9, 1e7 + 0.37 }) {
        MiniState odd = state;
        odd.values["distance"] = damaged;
        states.push_back(odd);
    }
    MiniState crowded = state;
    for (int i = 0; i < 12; ++i)
        crowded.entities.push_back(entity(i % 2 ? "token" : "traffic", 90 + 13.3 * i, 10 + 14.7 * i, i % 4));
    states.push_back(crowded);

    struct Surface
    {
        QSize size;
        qreal ratio;
        QPointF offset;
    };
    const Surface surfaces[] = {
        { QSize(320, 180), 1, QPointF() },
        { QSize(2400, 1350), 1, QPointF(80, 45) },
        { QSize(1013, 571), 1, QPointF(13, 7) },
        { QSize(1200, 675), 2, QPointF(40, 21) },
        { QSize(1200, 675), 1.5, QPointF(40, 21) },
        { QSize(1201, 677), 1.5, QPointF(41, 23) },
        // Sizes whose rows of road leave a device row between some of them, where the grass shows.
        { QSize(542, 305), 1.5, QPointF(7, 7) },
        { QSize(544, 306), 1, QPointF() },
    };
    for (const Surface& surface : surfaces) {
        for (std::size_t i = 0; i < states.size(); ++i) {
            const QImage fast = rallyFrame(states[i], surface.size, surface.ratio, surface.offset, false);
            const QImage plain = rallyFrame(states[i], surface.size, surface.ratio, surface.offset, true);
            ASSERT_EQ(fast, plain) << surface.size.width() << " x " << surface.size.height() << " at " << surface.ratio
                                   << ", state " << i;
        }
    }
}
