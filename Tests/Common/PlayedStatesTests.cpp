// Every state that long scripted games of all eight games go through is a checkpoint the game accepts
// again; and, run by hand, the writer of the fuzz corpus, whose checkpoints are taken from these games.
#include "Common/ScriptedPlay.h"

#include "MiniGames/MiniGameLibrary.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <map>
#include <set>
#include <string>

namespace {

using json = nlohmann::json;

TEST(PlayedStates, EveryDuckHuntStateOfALongGameIsAValidCheckpoint)
{
    int rounds = 0;
    int checked = 0;
    scripted::playDuckHunt(60 * 60 * 40, [&](const DuckHuntEngine& e, int f) {
        rounds = int(e.round);
        if (e.phase == DuckHuntEngine::Phase::gameOver)
            return;
        ++checked;
        ASSERT_TRUE(e.isValidCheckpoint()) << "frame " << f << ": " << e.toJson().value_or(json()).dump();
    });
    EXPECT_GE(rounds, 8); // long enough to reach the later rounds' faster ducks
    EXPECT_GT(checked, 10000);
}

TEST(PlayedStates, EverySaloonStateOfALongGameIsAValidCheckpoint)
{
    std::int64_t rounds = 0;
    scripted::playSaloon(60 * 60 * 40, [&](const WesternEngine& e, int f) {
        rounds = e.round;
        if (e.phase == WesternEngine::Phase::gameOver)
            return;
        ASSERT_TRUE(e.isValidCheckpoint()) << "frame " << f << ": " << e.toJson().dump();
    });
    EXPECT_GE(rounds, 6);
}

TEST(PlayedStates, EveryStateOfLongMiniGameRunsIsValid)
{
    for (const MiniGameDefinition& game : MiniGameLibrary::games()) {
        for (const std::uint64_t seed : { 1ULL, 77ULL, 0xFEEDULL }) {
            int frames = 0;
            scripted::playMini(game, seed, [&](const MiniState& s, int f) {
                frames = f;
                if (!s.finished) {
                    ASSERT_TRUE(s.isValid()) << game.id << " seed " << seed << " frame " << f;
                }
            });
            EXPECT_GT(frames, 200) << game.id;
        }
    }
}

// Writes the fuzz corpus into the fixtures directory: a few checkpoints per game, in the form the
// sessions hand them to the console. Run by hand after a change to a checkpoint's form:
//   PlayedStatesTests --gtest_also_run_disabled_tests --gtest_filter='*WriteFuzzCorpus'
TEST(PlayedStates, DISABLED_WriteFuzzCorpus)
{
    const QDir dir(QStringLiteral(PIMLOX_TEST_FIXTURES "/Checkpoints"));
    ASSERT_TRUE(QDir().mkpath(dir.path()));
    const auto write = [&](const std::string& name, const json& records) {
        QFile file(dir.filePath(QString::fromStdString(name + ".json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // One checkpoint a line.
        std::string text = "[\n";
        for (std::size_t i = 0; i < records.size(); ++i)
            text += records[i].dump() + (i + 1 < records.size() ? ",\n" : "\n");
        file.write(QByteArray::fromStdString(text + "]\n"));
    };

    // The first frame of every phase, so each phase's rules are fuzzed.
    json duck = json::array();
    std::set<DuckHuntEngine::Phase> duckSeen;
    scripted::playDuckHunt(60 * 60 * 10, [&](const DuckHuntEngine& e, int) {
        if (e.isValidCheckpoint() && duckSeen.insert(e.phase).second)
            duck.push_back({ { "version", 1 }, { "engine", *e.toJson() }, { "soundEnabled", true } });
    });
    write("duck-hunt", duck);

    // The first frame of every phase and a busy round with characters shot, fired and leaving.
    json saloon = json::array();
    std::set<WesternEngine::Phase> saloonSeen;
    bool busy = false;
    scripted::playSaloon(60 * 60 * 10, [&](const WesternEngine& e, int) {
        if (!e.isValidCheckpoint())
            return;
        const bool firstOfPhase = saloonSeen.insert(e.phase).second;
        const bool busyNow = !busy && e.encounters.size() >= 3 && e.resolvedInRound >= 2 && e.lives < 3;
        busy = busy || busyNow;
        if (firstOfPhase || busyNow)
            saloon.push_back({ { "version", 1 }, { "engine", e.toJson() }, { "soundEnabled", true } });
    });
    write("saloon", saloon);

    for (const MiniGameDefinition& game : MiniGameLibrary::games()) {
        json records = json::array();
        scripted::playMini(game, 5, [&](const MiniState& s, int f) {
            if ((f == 30 || f == 300 || f == 1500 || f == 3300) && !s.finished && s.isValid())
                records.push_back({ { "version", 1 }, { "gameID", game.id }, { "state", s.toJson() } });
        });
        write(game.id, records);
    }
}

} // namespace
