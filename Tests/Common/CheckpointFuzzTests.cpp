// A deterministic mutation fuzzer over valid checkpoints of all eight games (the corpus under
// Fixtures/Checkpoints, taken from scripted games): every mutated checkpoint that a session accepts
// must draw within a fixed amount of painting work and reach its end within a bounded number of
// frames with nobody playing, so no saved data can hang a frame or block the console with a game
// that never ends.
#include "Controller/ControllerModelFixture.h"

#include "DuckHunt/DuckGameSession.h"
#include "DuckHunt/DuckPlayfield.h"
#include "MiniGames/MiniGameLibrary.h"
#include "MiniGames/MiniGameSession.h"
#include "MiniGames/MiniPixels.h"
#include "Platform/UserDefaults.h"
#include "Western/WesternGameSession.h"
#include "Western/WesternGameViewParts.h"

#include <QFile>
#include <QPaintEngine>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// Thrown by the counting engine once a drawing has spent its budget: a drawing loop that runs on
// over a restored magnitude stops here instead of hanging the test.
struct DrawBudgetSpent
{
};

// Far more painting operations than any frame of any game needs (the busiest draw a few thousand).
constexpr long drawBudget = 200000;

// The work of the drawing under way: every painting operation that reaches the canvas and every
// shape a mini-game asks for, also those cut away before they reach it.
thread_local long operations = 0;

void countWork()
{
    if (++operations > drawBudget)
        throw DrawBudgetSpent {};
}

class CountingEngine : public QPaintEngine
{
public:
    CountingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    { }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override { }
    Type type() const override { return QPaintEngine::User; }
    void drawRects(const QRectF*, int) override { count(); }
    void drawRects(const QRect*, int) override { count(); }
    void drawLines(const QLineF*, int) override { count(); }
    void drawLines(const QLine*, int) override { count(); }
    void drawEllipse(const QRectF&) override { count(); }
    void drawPath(const QPainterPath&) override { count(); }
    void drawPoints(const QPointF*, int) override { count(); }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { count(); }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { count(); }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override { count(); }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { count(); }
    void drawTextItem(const QPointF&, const QTextItem&) override { count(); }

private:
    static void count() { countWork(); }
};

// A small canvas that only counts what is painted on it.
class CountingCanvas : public QPaintDevice
{
public:
    mutable CountingEngine engine;
    QPaintEngine* paintEngine() const override { return &engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 320;
        case PdmHeight:
            return 180;
        case PdmWidthMM:
            return 85;
        case PdmHeightMM:
            return 48;
        case PdmNumColors:
            return std::numeric_limits<int>::max();
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }
};

// Paints once on a fresh counting canvas; false when the drawing spent its whole budget.
template <typename Paint> bool drawsWithinBudget(Paint paint)
{
    CountingCanvas canvas;
    operations = 0;
    MiniPixels::setWorkObserver(countWork);
    const auto quiet = qScopeGuard([] { MiniPixels::setWorkObserver(nullptr); });
    try {
        QPainter painter(&canvas);
        paint(painter);
    } catch (const DrawBudgetSpent&) {
        return false;
    }
    return true;
}

// One fixed sequence of mutations: numbers moved to edges and extremes, flags flipped, case names
// swapped, list entries dropped or doubled and members removed (absent optional values included).
class Mutator
{
public:
    explicit Mutator(std::uint64_t seed)
        : m_random(seed)
    { }

    json mutate(json record)
    {
        const int count = 1 + int(draw(3));
        for (int i = 0; i < count; ++i) {
            std::vector<json::json_pointer> nodes;
            collect(record, json::json_pointer(), nodes);
            // Each kind of field is as likely as any other, however many entries a list repeats it in.
            std::map<std::string, std::vector<json::json_pointer>> byField;
            for (const json::json_pointer& node : nodes)
                byField[fieldOf(node)].push_back(node);
            auto field = byField.begin();
            std::advance(field, std::ptrdiff_t(draw(byField.size())));
            mutateNode(record, field->second[std::size_t(draw(field->second.size()))]);
        }
        return record;
    }

private:
    std::mt19937_64 m_random;

    std::uint64_t draw(std::uint64_t n) { return m_random() % n; }

    // The path with list positions left out: "/engine/encounters/#/deadline".
    static std::string fieldOf(const json::json_pointer& at)
    {
        std::string field;
        std::string segment;
        const std::string path = at.to_string() + "/";
        for (std::size_t i = 1; i < path.size(); ++i) {
            if (path[i] != '/') {
                segment += path[i];
                continue;
            }
            const bool index = !segment.empty() && segment.find_first_not_of("0123456789") == std::string::npos;
            field += "/" + (index ? std::string("#") : segment);
            segment.clear();
        }
        return field;
    }

    static void collect(const json& node, const json::json_pointer& at, std::vector<json::json_pointer>& nodes)
    {
        // The record's own frame (version, game id) is not what is fuzzed.
        if (!at.empty() || !node.is_object())
            nodes.push_back(at);
        if (node.is_object())
            for (const auto& [key, value] : node.items()) {
                if (at.empty() && (key == "version" || key == "gameID"))
                    continue;
                collect(value, at / key, nodes);
            }
        else if (node.is_array())
            for (std::size_t i = 0; i < node.size(); ++i)
                collect(node[i], at / i, nodes);
    }

    void mutateNode(json& record, const json::json_pointer& at)
    {
        json& node = record[at];
        static const std::array<std::int64_t, 16> integers = { 0, -1, 1, 2, 3, 5, 9, 10, 11, 12, 13, 100, -1000000,
            1000000000000, std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min() };
        static const std::array<double, 21> doubles = { 0.0, -0.0, 1e-9, 0.5, -0.5, 1.0, -1.0, 2.5, 13.0, 59.9, 600.0,
            601.0, 1e6, -1e6, 1e9, 1e12, 1e16, 1e18, -1e18, 1e300, -1e300 };
        static const std::array<const char*, 20> names = { "flying", "hit", "falling", "escaping", "dogHappy",
            "roundIntro", "playing", "roundComplete", "gameOver", "ready", "banditFired", "banditHit", "civilianSafe",
            "civilianHit", "bandit", "woman", "red", "wall", "hole", "" };
        if (node.is_number_integer()) {
            node = integers[std::size_t(draw(integers.size()))];
        } else if (node.is_number_float()) {
            const double v = node.get<double>();
            switch (draw(4)) {
            case 0:
            case 1:
                node = doubles[std::size_t(draw(doubles.size()))];
                break;
            case 2:
                node = v * std::array { -1.0, 1e6, 1e18 }[std::size_t(draw(3))];
                break;
            default:
                node = v + std::array { 0.35, -0.35, 5.0, 1e6 }[std::size_t(draw(4))];
                break;
            }
        } else if (node.is_boolean()) {
            node = !node.get<bool>();
        } else if (node.is_string()) {
            node = names[std::size_t(draw(names.size()))];
        } else if (node.is_array() && !node.empty()) {
            const std::size_t i = std::size_t(draw(node.size()));
            switch (draw(3)) {
            case 0:
                node.erase(i);
                break;
            case 1:
                node.push_back(node[i]);
                break;
            default:
                node.insert(node.begin() + std::ptrdiff_t(i), node[i]);
                break;
            }
        } else if (node.is_object() && !node.empty()) {
            auto member = node.begin();
            std::advance(member, std::ptrdiff_t(draw(node.size())));
            node.erase(member);
        }
    }
};

json corpus(const std::string& name)
{
    QFile file(QStringLiteral(PIMLOX_TEST_FIXTURES "/Checkpoints/") + QString::fromStdString(name) + ".json");
    if (!file.open(QIODevice::ReadOnly))
        return json::array();
    return json::parse(file.readAll().toStdString(), nullptr, false);
}

Bytes bytesOf(const json& record)
{
    const std::string text = record.dump();
    return Bytes(text.begin(), text.end());
}

// Mutations per checkpoint of the corpus; with a few checkpoints per game this is some hundreds of
// cases per game, and the whole test takes a few seconds.
constexpr int mutationsPerCheckpoint = 80;
constexpr std::uint64_t fuzzSeed = 16;
constexpr double frame = 1.0 / 60.0;
// Nobody plays: a duck hunt is over after the round's remaining ducks and one more round (well under
// five minutes), a saloon game after at most two rounds of bandits firing.
constexpr int mostShootingFrames = 60 * 60 * 6;
// A mini-game's run is at most 600 s long, and one frame step advances it by at most 0.05 s.
constexpr int mostMiniSteps = int(MiniState::maxDuration / miniMaxStep) + 1;

class CheckpointFuzz : public ControllerFixture
{
protected:
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::vector<std::string> failures;
    int accepted = 0;

    void SetUp() override
    {
        ControllerFixture::SetUp();
        defaults = std::make_unique<UserDefaults>(dir.filePath("defaults.ini"));
    }

    void fail(const std::string& game, int index, const std::string& what, const json& record)
    {
        if (failures.size() < 6)
            failures.push_back(game + " #" + std::to_string(index) + " " + what + ": " + record.dump());
        else if (failures.size() == 6)
            failures.push_back("…");
    }

    // Runs every mutation of every checkpoint of the game through `check`, which answers whether the
    // mutation was accepted and records what went wrong.
    template <typename Check> void fuzz(const std::string& game, Check check, int mutations = mutationsPerCheckpoint)
    {
        const json records = corpus(game);
        ASSERT_TRUE(records.is_array() && !records.empty()) << "no corpus for " << game;
        Mutator mutator(fuzzSeed);
        int index = 0;
        int gameAccepted = 0;
        for (const json& record : records) {
            ASSERT_TRUE(check(record, index)) << game << ": a corpus checkpoint is refused";
            for (int m = 0; m < mutations; ++m) {
                ++index;
                if (check(mutator.mutate(record), index))
                    ++gameAccepted;
            }
        }
        // The fuzzer must reach play, not only the readers' refusals.
        EXPECT_GT(gameAccepted, 0) << game;
        accepted += gameAccepted;
    }

    void TearDown() override
    {
        std::string all;
        for (const std::string& f : failures)
            all += f + "\n";
        EXPECT_TRUE(failures.empty()) << all;
        defaults.reset();
        ControllerFixture::TearDown();
    }
};

TEST_F(CheckpointFuzz, AcceptedDuckHuntCheckpointsDrawBoundedAndEnd)
{
    fuzz("duck-hunt", [&](const json& record, int index) {
        DuckGameSession session(*defaults);
        if (!session.restoreCheckpoint(bytesOf(record)))
            return false;
        DuckHuntEngine engine = session.engine();
        const auto drawn = [&] {
            return drawsWithinBudget(
                [&](QPainter& p) { DuckPlayfield::draw(p, QSizeF(320, 180), engine, DuckPlayfield::Overlay {}); });
        };
        if (!drawn())
            fail("duck-hunt", index, "drawing never ends", record);
        int frames = 0;
        for (; frames < mostShootingFrames && engine.phase != DuckHuntEngine::Phase::gameOver; ++frames) {
            engine.update(frame);
            if (frames % 600 == 599 && !drawn()) {
                fail("duck-hunt", index, "drawing in play never ends", record);
                break;
            }
        }
        if (engine.phase != DuckHuntEngine::Phase::gameOver)
            fail("duck-hunt", index, "game never ends", record);
        return true;
    });
}

TEST_F(CheckpointFuzz, AcceptedSaloonCheckpointsDrawBoundedAndEnd)
{
    ControllerModel& controller = make();
    fuzz(
        "saloon",
        [&](const json& record, int index) {
            WesternGameSession session(*defaults);
            if (!session.restoreCheckpoint(bytesOf(record)))
                return false;
            WesternPlayfield playfield(controller, session);
            if (!drawsWithinBudget([&](QPainter& p) { playfield.draw(p, QSizeF(320, 180), start); }))
                fail("saloon", index, "drawing never ends", record);
            WesternEngine engine = session.engine();
            int frames = 0;
            for (; frames < mostShootingFrames && engine.phase != WesternEngine::Phase::gameOver; ++frames)
                engine.update(frame);
            if (engine.phase != WesternEngine::Phase::gameOver)
                fail("saloon", index, "game never ends", record);
            return true;
        },
        4 * mutationsPerCheckpoint);
}

TEST_F(CheckpointFuzz, AcceptedMiniGameCheckpointsDrawBoundedAndEnd)
{
    for (const MiniGameDefinition& game : MiniGameLibrary::games()) {
        fuzz(game.id, [&](const json& record, int index) {
            MiniGameSession session(game, 1);
            if (!session.restoreCheckpoint(bytesOf(record)))
                return false;
            MiniState state = session.state();
            const MiniInput idle;
            const auto drawn = [&] { return drawsWithinBudget([&](QPainter& p) { game.draw(p, state, idle); }); };
            if (!drawn())
                fail(game.id, index, "drawing never ends", record);
            for (int steps = 0; steps < mostMiniSteps && !state.finished; ++steps) {
                game.step(state, miniMaxStep, idle);
                if (steps % 400 == 399 && !drawn()) {
                    fail(game.id, index, "drawing in play never ends", record);
                    break;
                }
            }
            if (!state.finished)
                fail(game.id, index, "run never ends", record);
            return true;
        });
    }
}

} // namespace
