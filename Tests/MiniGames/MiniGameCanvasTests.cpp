// The mini-game canvas: the playfield's scaling, background, the game's drawing, the crosshair and its
// accessible description.
#include "MiniGames/MiniGameCanvas.h"

#include "MiniGames/HoopsGame.h"
#include "MiniGames/MiniGameLibrary.h"
#include "MiniGames/MiniPixels.h"
#include "ShownPixels.h"
#include "TestSupport.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// A game that draws one yellow block at a fixed place, with or without the crosshair.
MiniGameDefinition blockGame(bool crosshair, QRectF block = QRectF(10, 20, 1, 1))
{
    MiniGameDefinition game;
    game.id = "canvas-test";
    game.title = "CANVAS TEST";
    game.accent = MiniPalette::cyan();
    game.showsCrosshair = crosshair;
    game.makeState = [](std::uint64_t) { return MiniState {}; };
    game.draw = [block](QPainter& context, const MiniState&, const MiniInput&) {
        MiniDraw::fill(context, block.x(), block.y(), block.width(), block.height(), MiniPalette::yellow());
    };
    return game;
}

QImage draw(const MiniGameDefinition& game, MiniInput input, QSize size)
{
    const auto image = MiniGameCanvas::render(game, MiniState {}, input, size);
    EXPECT_TRUE(image.has_value());
    return image ? *image : QImage();
}

QRgb rgb(const QColor& colour)
{
    return colour.rgb();
}

TEST(MiniGameCanvas, EachPlayfieldUnitIsThreePixelsAtPreviewSize)
{
    const QImage image = draw(blockGame(false), {}, QSize(960, 540));
    ASSERT_EQ(image.size(), QSize(960, 540));
    for (int x = 30; x < 33; ++x) {
        for (int y = 60; y < 63; ++y)
            EXPECT_EQ(image.pixel(x, y), rgb(MiniPalette::yellow())) << x << "," << y;
    }
    for (const QPoint p :
        { QPoint(29, 61), QPoint(33, 61), QPoint(31, 59), QPoint(31, 63), QPoint(0, 0), QPoint(959, 539) })
        EXPECT_EQ(image.pixel(p), rgb(MiniPalette::ink())) << p.x() << "," << p.y();
}

TEST(MiniGameCanvas, AnotherAspectStretchesThePlayfield)
{
    // 640 x 480: 2 pixels per unit across, 8/3 down; a block 1 x 3 units at (10, 3) covers x 20..21, y 8..15.
    const QImage image = draw(blockGame(false, QRectF(10, 3, 1, 3)), {}, QSize(640, 480));
    EXPECT_EQ(image.pixel(20, 8), rgb(MiniPalette::yellow()));
    EXPECT_EQ(image.pixel(21, 15), rgb(MiniPalette::yellow()));
    EXPECT_EQ(image.pixel(22, 8), rgb(MiniPalette::ink()));
    EXPECT_EQ(image.pixel(20, 16), rgb(MiniPalette::ink()));
    EXPECT_EQ(image.pixel(20, 7), rgb(MiniPalette::ink()));
    EXPECT_EQ(image.pixel(639, 479), rgb(MiniPalette::ink()));
}

// A game that covers the playfield is drawn without the ink background beneath: what the surface held stays wherever
// the game leaves a pixel, which a game that covers the playfield never does. Any other game gets the ink.
TEST(MiniGameCanvas, AGameThatCoversThePlayfieldIsDrawnWithoutTheBackground)
{
    testsupport::app();
    for (const bool covers : { false, true }) {
        MiniGameDefinition game = blockGame(false);
        game.coversPlayfield = covers;
        QImage image(640, 360, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        MiniGameCanvas::paint(painter, QSizeF(640, 360), game, MiniState {}, MiniInput {});
        painter.end();
        EXPECT_EQ(image.pixel(20, 40), rgb(MiniPalette::yellow())) << covers;
        EXPECT_EQ(image.pixel(300, 200), covers ? QColor(Qt::magenta).rgb() : rgb(MiniPalette::ink())) << covers;
    }
}

TEST(MiniGameCanvas, CrosshairIsAFramedCrossWithARedCentre)
{
    // One pixel per unit, centre (160, 90).
    const QImage image = draw(blockGame(true), MiniInput { 0.5, 0.5 }, QSize(320, 180));
    const QRgb white = qRgb(255, 255, 255);
    const QRgb black = qRgb(0, 0, 0);
    EXPECT_EQ(image.pixel(160, 90), rgb(MiniPalette::red()));
    for (const QPoint p : { QPoint(152, 90), QPoint(159, 90), QPoint(168, 90), QPoint(160, 82), QPoint(160, 98) })
        EXPECT_EQ(image.pixel(p), white) << p.x() << "," << p.y();
    // The frame around (155, 85, 11, 11), two units thick.
    for (const QPoint p : { QPoint(155, 85), QPoint(165, 95), QPoint(156, 86), QPoint(165, 85), QPoint(155, 94) })
        EXPECT_EQ(image.pixel(p), black) << p.x() << "," << p.y();
    for (const QPoint p :
        { QPoint(157, 87), QPoint(151, 90), QPoint(169, 90), QPoint(160, 81), QPoint(160, 99), QPoint(154, 85) })
        EXPECT_EQ(image.pixel(p), rgb(MiniPalette::ink())) << p.x() << "," << p.y();
    // The game's own drawing is under it.
    EXPECT_EQ(image.pixel(10, 20), rgb(MiniPalette::yellow()));
}

TEST(MiniGameCanvas, CrosshairCentreIsTheClampedAim)
{
    // (1.4, -0.2) puts the centre at (320, 0): only the left part of the cross is on the playfield.
    const QImage image = draw(blockGame(true), MiniInput { 1.4, -0.2 }, QSize(320, 180));
    EXPECT_EQ(image.pixel(312, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(319, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(311, 0), rgb(MiniPalette::ink()));
    EXPECT_EQ(image.pixel(315, 2), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(318, 4), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(318, 2), rgb(MiniPalette::ink()));
}

TEST(MiniGameCanvas, WithoutCrosshairNothingIsDrawnOverTheGame)
{
    for (const MiniInput input : { MiniInput { 0.5, 0.5 }, MiniInput { 0.03, 0.11 }, MiniInput { 1.4, -0.2 } }) {
        QImage expected(320, 180, QImage::Format_RGB32);
        expected.fill(MiniPalette::ink());
        expected.setPixel(10, 20, rgb(MiniPalette::yellow()));
        EXPECT_EQ(draw(blockGame(false), input, QSize(320, 180)), expected);
    }
}

TEST(MiniGameCanvas, LabelNamesTitleScoreAndLives)
{
    const MiniGameDefinition game = *MiniGameLibrary::game("block-breaker");
    const MiniState fresh = game.makeState(7);
    ASSERT_EQ(fresh.lives, 3);
    EXPECT_EQ(MiniGameCanvas::accessibilityLabel(game, fresh), "BLOCK BREAKER. Score 0. 3 lives.");

    testsupport::app();
    MiniState later = fresh;
    later.score = 12345;
    later.lives = 1;
    MiniGameCanvas canvas(game, fresh, MiniInput {});
    EXPECT_EQ(canvas.accessibleName(), "BLOCK BREAKER. Score 0. 3 lives.");
    canvas.setState(later);
    EXPECT_EQ(canvas.accessibleName(), "BLOCK BREAKER. Score 12345. 1 lives.");
}

TEST(MiniGameCanvas, TheWidgetPaintsWhatTheRendererDraws)
{
    testsupport::app();
    const MiniGameDefinition game = blockGame(true);
    MiniGameCanvas canvas(game, MiniState {}, MiniInput { 0.25, 0.75 });
    canvas.resize(640, 360);
    const QImage grabbed = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(grabbed, draw(game, MiniInput { 0.25, 0.75 }, QSize(640, 360)));
}

// Hoops keeps its arena as a copied layer: frames in a row at one size, with the crowd calm and then in either
// pose of its cheer, must each be the frame drawn with a freshly painted layer (one made right after another size).
TEST(MiniGameCanvas, HoopsFramesInARowMatchFreshlyPaintedFrames)
{
    testsupport::app();
    const std::optional<MiniGameDefinition> hoops = MiniGameLibrary::game("hoops");
    ASSERT_TRUE(hoops.has_value());
    const MiniInput aim { 0.4, 0.3 };
    const QSize size(1013, 677);
    const MiniState calm = hoops->makeState(3);
    const auto cheering = [&calm](double elapsed) {
        MiniState state = calm;
        state.elapsed = elapsed;
        state.values["cheerUntil"] = elapsed + 1;
        return state;
    };
    const MiniState frames[] = { calm, cheering(0.0), cheering(0.12), cheering(0.0), calm };
    std::vector<QImage> fresh;
    for (const MiniState& state : frames) {
        ASSERT_TRUE(MiniGameCanvas::render(*hoops, state, aim, QSize(640, 360)).has_value());
        fresh.push_back(*MiniGameCanvas::render(*hoops, state, aim, size));
    }
    for (std::size_t i = 0; i < std::size(frames); ++i) {
        const QImage copied = *MiniGameCanvas::render(*hoops, frames[i], aim, size);
        EXPECT_EQ(copied, fresh[i]) << "frame " << i;
        if (i > 0) {
            EXPECT_NE(copied, fresh[i - 1]) << "frame " << i << " shows another crowd";
        }
    }
}

// One frame on an image of `size` logical pixels at `ratio`, through `layers` or drawn in place.
QImage paintAt(const MiniGameDefinition& game, const MiniState& state, const MiniInput& input, QSize size, qreal ratio,
    MiniLayers* layers)
{
    QImage image(QSize(int(std::round(size.width() * ratio)), int(std::round(size.height() * ratio))),
        QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    QPainter painter(&image);
    MiniGameCanvas::paint(painter, QSizeF(size), game, state, input, layers);
    painter.end();
    return image;
}

// The games that keep a layer: a run played with the aim sweeping and a tap now and then, its frames drawn through
// one set of layers at a changing size and pixel ratio, must be pixel for pixel the frames drawn in place, and most
// of them must come from the layer.
TEST(MiniGameCanvas, LayeredFramesOfAPlayedRunMatchFramesDrawnInPlace)
{
    testsupport::app();
    for (const char* id : { "marble-run", "tennis", "hoops", "block-breaker", "alien-attack" }) {
        SCOPED_TRACE(id);
        const std::optional<MiniGameDefinition> game = MiniGameLibrary::game(id);
        ASSERT_TRUE(game.has_value());
        EXPECT_TRUE(game->layered);
        MiniLayers layers;
        MiniState state = game->makeState(11);
        int drawn = 0;
        for (int f = 0; f < 480; ++f) {
            const MiniInput input { 0.5 + 0.45 * std::sin(f * 0.05), 0.5 + 0.4 * std::cos(f * 0.03) };
            game->step(state, 1.0 / 60, input);
            if (f % 29 == 0)
                game->action(state, input);
            if (f % 6 != 0)
                continue;
            // A third of the run at each of three surfaces, the last at a whole pixel ratio of 2.
            const int part = f / 160;
            const QSize size = part == 1 ? QSize(640, 360) : QSize(1013, 571);
            const qreal ratio = part == 2 ? 2 : 1;
            const QImage layered = paintAt(*game, state, input, size, ratio, &layers);
            const QImage inPlace = paintAt(*game, state, input, size, ratio, nullptr);
            ASSERT_EQ(layered, inPlace) << "frame " << f;
            ++drawn;
        }
        EXPECT_GT(layers.layeredFrames(), drawn / 2);
        EXPECT_LT(layers.layerRenders(), layers.layeredFrames());
    }
}

thread_local int askedShapes = 0;

// Hoops while the player aims: its survey counts the calm arena as one shape instead of asking for each of them, and
// the area drawn again holds the dotted arc but not the ball resting in the player's hands, which stays until it
// is thrown.
TEST(MiniGameCanvas, HoopsWhileAimingSurveysLittleAndRedrawsOnlyTheArc)
{
    testsupport::app();
    const HoopsGame rules;
    const MiniGameDefinition hoops = rules.definition();
    const MiniInput aim { 0.6, 0.4 };
    const QSizeF size(1280, 720);
    const double scale = size.width() / 320;
    const auto surveyed = [&](const MiniState& state) {
        askedShapes = 0;
        MiniPixels::setWorkObserver([] { ++askedShapes; });
        const MiniLayers::Change change = MiniLayers::survey(size, 1, [&](QPainter& context) {
            {
                MiniPixels background(context);
                background.fill(0, 0, 320, 180, MiniPalette::ink());
            }
            hoops.draw(context, state, aim);
        });
        MiniPixels::setWorkObserver(nullptr);
        return std::make_pair(change, askedShapes);
    };
    const MiniState calm = hoops.makeState(3);
    MiniState cheering = calm;
    cheering.values["cheerUntil"] = 1;
    const auto [change, calmShapes] = surveyed(calm);
    const int cheeringShapes = surveyed(cheering).second;
    EXPECT_LT(calmShapes * 3, cheeringShapes) << "the cheering crowd is surveyed shape by shape, the calm arena not";

    const auto logical = [scale](double x, double y) { return QPoint(int(x * scale), int(y * scale)); };
    const HoopsGame::Velocity v = rules.velocity(aim);
    for (const double t : { 0.15, 0.45, 0.9 }) {
        const double x = rules.launchX + v.x * t;
        const double y = rules.launchY + v.y * t + 0.5 * rules.gravity * t * t;
        EXPECT_TRUE(change.area.contains(logical(x + 0.5, y + 0.5))) << "the dot at " << t << " s";
    }
    const QRect ball(logical(rules.launchX - 5, rules.launchY - 5), logical(rules.launchX + 5, rules.launchY + 5));
    EXPECT_FALSE(change.area.intersects(ball)) << "the ball at rest";
}

// Hoops through one set of layers, one situation after another (the calm arena it copies where the frame is drawn
// again, the cheering crowd it draws shape by shape, the ball in flight, the swaying hoop and the flashes), must be
// pixel for pixel each frame drawn in place, at two sizes and pixel ratios.
TEST(MiniGameCanvas, HoopsSituationsDrawnInLayersMatchFramesDrawnInPlace)
{
    testsupport::app();
    const std::optional<MiniGameDefinition> hoops = MiniGameLibrary::game("hoops");
    ASSERT_TRUE(hoops.has_value());
    const MiniState start = hoops->makeState(5);
    const auto with = [&start](std::initializer_list<std::pair<const char*, double>> values, double elapsed = 2) {
        MiniState state = start;
        state.elapsed = elapsed;
        for (const auto& [key, value] : values)
            state.values[key] = value;
        return state;
    };
    const struct
    {
        const char* name;
        MiniState state;
    } situations[] = {
        { "calm", with({}) },
        { "cheering", with({ { "cheerUntil", 3 } }) },
        { "cheering, other pose", with({ { "cheerUntil", 3 } }, 2.12) },
        { "calm again", with({}, 3.5) },
        { "in flight",
            with({ { "flying", 1 }, { "ballX", 150 }, { "ballY", 60 }, { "ballVX", 90 }, { "ballVY", -40 } }) },
        { "swaying hoop", with({ { "baskets", 4 }, { "hoopX", 250 } }) },
        { "flashes and net", with({ { "boardFlash", 3 }, { "rimFlash", 3 }, { "netUntil", 3 } }) },
        { "calm at last", with({}, 4) },
    };
    for (const auto& [size, ratio] : { std::pair { QSize(1013, 571), 1.0 }, std::pair { QSize(640, 360), 2.0 } }) {
        MiniLayers layers;
        for (int pass = 0; pass < 2; ++pass)
            for (const auto& situation : situations) {
                SCOPED_TRACE(situation.name);
                for (const double x : { 0.3, 0.7 }) {
                    const MiniInput aim { x, 0.45 };
                    ASSERT_EQ(paintAt(*hoops, situation.state, aim, size, ratio, &layers),
                        paintAt(*hoops, situation.state, aim, size, ratio, nullptr))
                        << size.width() << " at " << ratio;
                }
            }
        EXPECT_GT(layers.layeredFrames(), 0);
    }
}

// Marble run's layer is painted once for a board and stays while only the marble, the gems and the brake move; a
// new size, a new pixel ratio or a new content (a collected gem changes the dashboard) paints it again.
TEST(MiniGameCanvas, TheLayerIsPaintedAgainOnlyForANewSizeRatioOrContent)
{
    testsupport::app();
    const std::optional<MiniGameDefinition> marble = MiniGameLibrary::game("marble-run");
    ASSERT_TRUE(marble.has_value());
    MiniLayers layers;
    const MiniInput aim { 0.7, 0.4 };
    MiniState state = marble->makeState(3);
    const auto frame = [&](QSize size, qreal ratio) {
        EXPECT_EQ(
            paintAt(*marble, state, aim, size, ratio, &layers), paintAt(*marble, state, aim, size, ratio, nullptr));
    };
    const QSize size(960, 540);
    frame(size, 1);
    EXPECT_EQ(layers.layerRenders(), 1);
    for (int i = 0; i < 5; ++i) {
        state.values["x"] += 7;
        state.values["y"] += 3;
        state.elapsed += 0.3;
        frame(size, 1);
    }
    EXPECT_EQ(layers.layerRenders(), 1) << "only moving shapes changed";
    EXPECT_EQ(layers.layeredFrames(), 6);
    frame(size, 2);
    EXPECT_EQ(layers.layerRenders(), 2) << "a new pixel ratio";
    frame(QSize(800, 450), 2);
    EXPECT_EQ(layers.layerRenders(), 3) << "a new size";
    state.values["gems"] = 1;
    for (MiniEntity& e : state.entities)
        if (e.kind == "gem") {
            e.hp = 0;
            break;
        }
    frame(QSize(800, 450), 2);
    EXPECT_EQ(layers.layerRenders(), 4) << "a new content";
    frame(QSize(800, 450), 2);
    EXPECT_EQ(layers.layerRenders(), 4);
}

// A content that changes every frame is drawn in place rather than painted into the layer each time; extreme
// restored values go the same way as in place, without a crash.
TEST(MiniGameCanvas, ChangingContentAndExtremeValuesDrawInPlace)
{
    testsupport::app();
    const std::optional<MiniGameDefinition> marble = MiniGameLibrary::game("marble-run");
    ASSERT_TRUE(marble.has_value());
    MiniLayers layers;
    MiniState state = marble->makeState(3);
    for (int board = 0; board < 6; ++board) {
        // The board number is part of the kept dashboard.
        state.values["board"] = 1 + board;
        EXPECT_EQ(paintAt(*marble, state, MiniInput {}, QSize(640, 360), 1, &layers),
            paintAt(*marble, state, MiniInput {}, QSize(640, 360), 1, nullptr));
    }
    EXPECT_LE(layers.layerRenders(), 2);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double v : { 1e300, -1e300, std::numeric_limits<double>::infinity(), nan }) {
        MiniState extreme = state;
        for (auto& entry : extreme.values)
            entry.second = v;
        for (MiniEntity& e : extreme.entities)
            e.x = e.y = e.w = e.h = v;
        extreme.message = std::string(300, 'W');
        for (const char* id : { "marble-run", "tennis" }) {
            const std::optional<MiniGameDefinition> game = MiniGameLibrary::game(id);
            MiniLayers fresh;
            const QImage layered = paintAt(*game, extreme, MiniInput { v, v }, QSize(640, 360), 1, &fresh);
            EXPECT_EQ(layered, paintAt(*game, extreme, MiniInput { v, v }, QSize(640, 360), 1, nullptr)) << id;
        }
    }
}
} // namespace

namespace {

using testsupport::PaintRegions;
using testsupport::pixelsOf;
using testsupport::shownPixels;

// The canvas's frame drawn in place where the canvas sits in its window: an edge that falls exactly between two
// device pixels rounds by its place in the window, so the picture to compare with is drawn at that place.
QImage inPlaceInWindow(const MiniGameCanvas& canvas, const MiniState& state, const MiniInput& input)
{
    const qreal ratio = canvas.devicePixelRatioF();
    const QWidget& window = *canvas.window();
    QImage image(QSize(int(std::lround(window.width() * ratio)), int(std::lround(window.height() * ratio))),
        QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    const QPoint at = canvas.mapTo(&window, QPoint(0, 0));
    QPainter painter(&image);
    painter.translate(at);
    MiniGameCanvas::paint(painter, QSizeF(canvas.size()), canvas.game(), state, input);
    painter.end();
    QImage part = image.copy(QRect(QPoint(int(std::lround(at.x() * ratio)), int(std::lround(at.y() * ratio))),
        QSize(int(std::lround(canvas.width() * ratio)), int(std::lround(canvas.height() * ratio)))));
    part.setDevicePixelRatio(1);
    return part;
}

// Delivers every pending repaint of the window.
void settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// A frame of play in a game drawn in layers repaints only where its moving shapes were and are; what the screen then
// shows, after frames of play, taps that change the unchanging shapes and a new size, is pixel for pixel the frame
// drawn whole.
TEST(MiniGameCanvas, PlayRepaintsOnlyWhatMovesAndShowsTheWholeFrame)
{
    testsupport::app();
    for (const char* id : { "marble-run", "tennis", "hoops", "block-breaker", "alien-attack" }) {
        SCOPED_TRACE(id);
        const std::optional<MiniGameDefinition> game = MiniGameLibrary::game(id);
        ASSERT_TRUE(game.has_value());
        MiniState state = game->makeState(11);
        QWidget window;
        window.setAttribute(Qt::WA_OpaquePaintEvent);
        window.resize(1040, 600);
        auto* canvas = new MiniGameCanvas(*game, state, MiniInput {}, &window);
        canvas->setGeometry(13, 7, 1013, 571);
        PaintRegions paints;
        canvas->installEventFilter(&paints);
        window.show();
        settle();
        const qreal ratio = canvas->devicePixelRatioF();
        int small = 0;
        int frames = 0;
        int extraPaints = 0;
        for (int f = 0; f < 240; ++f) {
            const MiniInput input { 0.5 + 0.45 * std::sin(f * 0.05), 0.5 + 0.4 * std::cos(f * 0.03) };
            game->step(state, 1.0 / 60, input);
            if (f % 47 == 46)
                game->action(state, input);
            if (f == 160)
                canvas->resize(900, 500);
            paints.regions.clear();
            canvas->setInput(input);
            canvas->setState(state);
            canvas->showFrame();
            settle();
            // A frame whose moving shapes draw what the screen shows is not painted: the screen is already right.
            const bool unpainted = paints.regions.empty();
            extraPaints += std::max(int(paints.regions.size()) - 1, 0);
            QRegion painted;
            for (const QRegion& region : paints.regions)
                painted |= region;
            ++frames;
            if (pixelsOf(painted) * 2 < std::int64_t(canvas->width()) * canvas->height())
                ++small;
            // At a fractional ratio the canvas does not start on a whole device pixel; only whole ones compare.
            if ((unpainted || f % 5 == 0 || f % 47 == 46 || f == 160) && ratio == std::floor(ratio)) {
                const QImage full = inPlaceInWindow(*canvas, state, input);
                ASSERT_EQ(shownPixels(*canvas), full) << "frame " << f;
            }
        }
        EXPECT_GT(small, frames * 3 / 4) << "most frames repaint less than half the canvas";
        EXPECT_LE(extraPaints, 2) << "a frame asks at once for all it changes";
    }
}

// Two moving blocks, one that keeps its place and one that steps: a frame repaints where the stepping block was and
// is, not around the block that keeps its place, and a frame in which neither moves is not painted.
TEST(MiniGameCanvas, AMovingShapeThatDrawsWhatTheScreenShowsIsNotRepainted)
{
    testsupport::app();
    MiniGameDefinition game = blockGame(false);
    game.layered = true;
    game.draw = [](QPainter& context, const MiniState& state, const MiniInput&) {
        MiniPixels px(context);
        px.fill(0, 0, 320, 20, MiniPalette::navy());
        const MiniPixels::Moving moving(px);
        px.fill(40, 100, 6, 6, MiniPalette::yellow());
        px.fill(state.elapsed, 40, 6, 6, MiniPalette::red());
    };
    MiniState state;
    state.elapsed = 200;
    QWidget window;
    window.setAttribute(Qt::WA_OpaquePaintEvent);
    window.resize(640, 360);
    auto* canvas = new MiniGameCanvas(game, state, MiniInput {}, &window);
    canvas->setGeometry(0, 0, 640, 360);
    PaintRegions paints;
    canvas->installEventFilter(&paints);
    window.show();
    settle();
    const QPoint steady(2 * 43, 2 * 103);
    for (const double x : { 200.0, 230.0, 230.0, 260.0 }) {
        const bool steps = x != state.elapsed;
        state.elapsed = x;
        paints.regions.clear();
        canvas->setState(state);
        canvas->showFrame();
        settle();
        QRegion painted;
        for (const QRegion& region : paints.regions)
            painted |= region;
        SCOPED_TRACE(x);
        EXPECT_EQ(painted.isEmpty(), !steps);
        EXPECT_FALSE(painted.contains(steady));
        if (steps) {
            EXPECT_TRUE(painted.contains(QPoint(int(2 * x) + 6, 86)));
            EXPECT_TRUE(painted.contains(QPoint(int(2 * x) - 54, 86)));
        }
        if (canvas->devicePixelRatioF() == 1) {
            ASSERT_EQ(shownPixels(*canvas), inPlaceInWindow(*canvas, state, MiniInput {}));
        }
    }
}

// The pointer reports twice a display frame, so the aim often moves on between a frame's repaint request and its
// paint. The paint shows the newest aim wherever it paints; what the move changed outside that region is painted
// with the next frame, not by a second paint of its own in the same frame.
TEST(MiniGameCanvas, APointerMoveBeforeAFramesPaintRidesOnTheNextFrame)
{
    testsupport::app();
    MiniGameDefinition game = blockGame(false);
    game.layered = true;
    game.draw = [](QPainter& context, const MiniState&, const MiniInput& input) {
        MiniPixels px(context);
        px.fill(0, 0, 320, 20, MiniPalette::navy());
        const MiniPixels::Moving moving(px);
        px.fill(std::floor(300 * input.x), 120, 6, 6, MiniPalette::yellow());
    };
    MiniState state;
    MiniInput input { 0.05, 0.5 };
    QWidget window;
    window.setAttribute(Qt::WA_OpaquePaintEvent);
    window.resize(640, 360);
    auto* canvas = new MiniGameCanvas(game, state, input, &window);
    canvas->setGeometry(0, 0, 640, 360);
    PaintRegions paints;
    canvas->installEventFilter(&paints);
    window.show();
    settle();
    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE(f);
        paints.regions.clear();
        input.x += 0.1;
        canvas->setInput(input);
        state.elapsed += 1.0 / 60;
        canvas->setState(state);
        canvas->showFrame();
        // The next report, before the paint is delivered.
        input.x += 0.05;
        canvas->setInput(input);
        settle();
        EXPECT_EQ(paints.regions.size(), 1U) << "one paint a frame";
    }
    // With the next frame the screen shows the newest aim everywhere.
    canvas->showFrame();
    settle();
    if (canvas->devicePixelRatioF() == 1) {
        EXPECT_EQ(shownPixels(*canvas), inPlaceInWindow(*canvas, state, input));
    }
}
