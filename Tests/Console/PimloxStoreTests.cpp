// The console store: loading, legacy seeding, progression rules and one write per change.
#include "Console/PimloxStore.h"

#include "Common/StrictJson.h"
#include "Platform/UserDefaults.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    // The range holds the characters of the string alone, without a terminating zero. Zero bytes
    // inside the string would be copied like the rest.
    return { text.begin(), text.end() };
}

// Builds predictable identifiers, so a test can name the one it expects. The number fills the last
// two bytes, high byte first: 900 is 0x0384 and gives 0x03, 0x84. Numbers from 0 to 65535
// therefore give different identifiers, and larger ones repeat them.
PimloxUuid uuidNumber(int n)
{
    PimloxUuid id;
    id.bytes[0] = 0xA1;
    id.bytes[14] = std::uint8_t(n >> 8);
    id.bytes[15] = std::uint8_t(n);
    return id;
}

// Counts completed writes of one file: each write of user defaults replaces the file in one
// step (a new file created under its name, or a temporary renamed onto it).
class WriteCounter
{
public:
    // The descriptor must not block: take() reads until nothing is left, and a blocking read would
    // hang there once the queue is empty.
    WriteCounter(const QString& directory, std::string fileName)
        : m_fd(inotify_init1(IN_NONBLOCK))
        , m_fileName(std::move(fileName))
    {
        // The watch is on the directory because replacing a file by rename gives the name a new
        // inode, while a watch on the file itself would stay with the old one. The directory must
        // exist by now.
        inotify_add_watch(m_fd, directory.toLocal8Bit().constData(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    // Closing the descriptor also drops its watch. The object owns the descriptor, so copying is
    // forbidden: two copies would close the same number twice.
    ~WriteCounter() { close(m_fd); }
    WriteCounter(const WriteCounter&) = delete;
    WriteCounter& operator=(const WriteCounter&) = delete;

    // Writes since the last call.
    int take()
    {
        int writes = 0;
        // The kernel packs several records into one read, and the loop below reads them in place
        // through a cast, so the buffer needs the alignment of inotify_event.
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t length = read(m_fd, buffer, sizeof buffer);
            // An empty queue makes the read return -1, which is the normal way out of the loop.
            if (length <= 0)
                break;
            for (char* p = buffer; p < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                // A record without a name has a length of 0, and its name must not be read.
                // Temporary files have another name and do not count. The close event is passed
                // over, so a file that is created, written and closed under its own name counts as
                // one write, not two.
                if (event->len > 0 && m_fileName == event->name && (event->mask & (IN_CREATE | IN_MOVED_TO)))
                    ++writes;
                // Records vary in size: the name follows the fixed header, and its length already
                // includes the padding up to the next record.
                p += sizeof(inotify_event) + event->len;
            }
        }
        return writes;
    }

private:
    int m_fd;
    std::string m_fileName;
};

// What observers of the store can see.
struct Observed
{
    std::map<std::string, PimloxProgress> progress;
    std::optional<PimloxPending> pending;
    std::optional<PimloxResult> result;
    double x = 0;
    double y = 0;
    // Compares member by member, the offsets exactly and without a tolerance. An offset that
    // became NaN would not even equal itself, so it would show up as a difference.
    bool operator==(const Observed&) const = default;
};

// This overload and the next bring a live store and a document into the same form. That lets a
// test compare what is saved with what the store holds, leaving out the version and the migration
// flag.
Observed observe(const PimloxStore& store)
{
    return { store.progressData(), store.pending(), store.result(), store.mosaicOffset().x(),
        store.mosaicOffset().y() };
}

Observed observe(const PimloxStoreDocument& doc)
{
    return { doc.progress, doc.pending, doc.result, doc.mosaicX, doc.mosaicY };
}

class PimloxStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application object has to exist before any store is used, because settle() delivers
        // the writer's reports through its event queue.
        testsupport::app();
        ASSERT_TRUE(m_dir.isValid());
        m_defaults = std::make_unique<UserDefaults>(m_dir.path() + "/pimlox.ini");
        // The counter starts before a test stores anything, so it sees writes from the first one
        // on. It matches this one file name, which keeps the copy of a rejected document out of
        // its count.
        m_writes = std::make_unique<WriteCounter>(m_dir.path(), "pimlox.ini");
    }

    UserDefaults& defaults() { return *m_defaults; }
    QString filePath() const { return m_dir.path() + "/pimlox.ini"; }

    // Stores the bytes as the saved document; the write does not count.
    void storeBytes(const std::vector<std::uint8_t>& bytes)
    {
        m_defaults->setData(PimloxStore::documentKey, bytes);
        // Waits for the write and empties the counter, so the next takeWrites() tells what the
        // store did and not what the preparation did.
        takeWrites();
    }
    void storeDocument(const PimloxStoreDocument& doc) { storeBytes(doc.encode().value()); }
    void storeJson(const nlohmann::json& json) { storeBytes(bytesOf(json.dump())); }
    void setLegacy(const char* key, std::int64_t score)
    {
        m_defaults->setInteger(key, score);
        takeWrites();
    }

    std::unique_ptr<PimloxStore> makeStore(std::vector<PimloxGame> catalog = PimloxGame::catalog())
    {
        // The store loads, and if needed seeds and saves, inside its constructor. The signal is
        // connected after that, so m_signals covers later changes alone, while writes made during
        // construction are still counted by m_writes.
        auto store = std::make_unique<PimloxStore>(*m_defaults, std::move(catalog));
        // The store gets numbered identifiers instead of random ones. The number lives in the
        // fixture and runs on across stores, so a second store in the same test does not start at
        // 1 again.
        store->setUuidSource([this] { return uuidNumber(++m_nextUuid); });
        QObject::connect(store.get(), &PimloxStore::changed, [this] { ++m_signals; });
        return store;
    }

    std::optional<PimloxStoreDocument> savedDocument() const
    {
        // Absent bytes and bytes that do not decode both come back as nullopt. Tests that call
        // value() on the result fail in either case.
        const auto bytes = m_defaults->data(PimloxStore::documentKey);
        return bytes ? PimloxStoreDocument::decode(*bytes) : std::nullopt;
    }

    // Writes of the file since the last call, once the writer has caught up.
    int takeWrites()
    {
        // Saving happens in the background, so counting without waiting first could miss a write
        // that is still under way.
        settle(*m_defaults);
        return m_writes->take();
    }
    // Waits for the writer of these defaults and lets its report reach the store.
    static void settle(UserDefaults& defaults)
    {
        // A timeout marks the test as failed but lets it continue. The events are delivered after
        // the wait, since the report of the last write may be posted only when that write is done.
        EXPECT_TRUE(defaults.waitUntilWritten(std::chrono::seconds(10)));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // The kept copy of a rejected document, in its own file beside the settings.
    QString rejectedPath() const { return m_dir.path() + "/" + PimloxStore::rejectedKey; }
    // No file gives nullopt, while an empty file gives an empty vector. The difference matters for
    // a rejected document of zero bytes, which must still leave a copy.
    std::optional<std::vector<std::uint8_t>> rejectedCopy() const
    {
        QFile file(rejectedPath());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray bytes = file.readAll();
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    // Removing a file that is not there just returns false, so this can be called whether or not a
    // copy was made.
    void forgetRejectedCopy() { QFile::remove(rejectedPath()); }
    // Returns the number of signals since the last call and sets it back to 0 in one step.
    int takeSignals() { return std::exchange(m_signals, 0); }

    int m_nextUuid = 0;

private:
    // Members are destroyed in reverse order, so the directory, declared first, is deleted last,
    // after the defaults that write into it and the counter that watches it are gone.
    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<WriteCounter> m_writes;
    int m_signals = 0;
};

// Written in upper case because that is the form text() returns, also for an identifier stored in
// lower case.
const std::string kUuid = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

// A migrated document in the middle of a run, with a result still shown.
nlohmann::json validDocumentJson()
{
    // The best score of 3100 is chosen to lie below the legacy score of 3200 that the loading test
    // sets. If the legacy score were merged into a document that is already migrated, the best
    // would rise and give it away. One offset is a whole number and one a fraction, and both must
    // be accepted as doubles.
    return {
        { "version", 1 },
        { "legacyMigrated", true },
        { "progress",
            { { "ducks",
                  { { "hasPlayed", true }, { "bestScore", 3100 }, { "lastScore", 900 }, { "isUnlocked", true } } },
                { "old-game", { { "hasPlayed", false }, { "bestScore", 0 }, { "isUnlocked", true } } } } },
        { "pending",
            { { "id", kUuid }, { "gameID", "rally" }, { "stage", "playing" },
                { "checkpoint", "eyJ2ZXJzaW9uIjoxfQ==" } } },
        { "mosaicX", 0 },
        { "mosaicY", 812.5 },
    };
}

} // namespace

// Runs a table of documents through a fresh store. Each one must either load exactly as it stands
// or be replaced as a whole; there is no partial repair of a damaged document.
TEST_F(PimloxStoreTest, LoadsOnlyValidVersionOneDocumentsAndKeepsRejectedBytes)
{
    using Edit = std::function<void(nlohmann::json&)>;
    struct Case
    {
        const char* name;
        std::function<std::vector<std::uint8_t>()> bytes;
        bool loads;
    };
    // Starts from a new valid document for each case and applies one edit, so a rejection can be
    // put down to that edit and not to something left from another case.
    const auto edited = [](Edit edit) {
        return [edit] {
            nlohmann::json json = validDocumentJson();
            edit(json);
            return bytesOf(json.dump());
        };
    };
    // For content that has to be spelled out, such as cut-off JSON or numbers where the notation
    // decides: 3100.0 is rejected as a score although its value is whole, and 1e999 does not fit a
    // double.
    const auto text = [](std::string t) { return [t] { return bytesOf(t); }; };
    const std::vector<Case> cases {
        { "valid", edited([](nlohmann::json&) {}), true },
        { "unknown keys", edited([](nlohmann::json& j) {
             // Unknown keys at the top, in the pending game and in a game's progress are all
             // tolerated. As loading writes nothing back, they also stay in the stored bytes.
             j["theme"] = "dark";
             j["pending"]["note"] = 1;
             j["progress"]["ducks"]["stars"] = 3;
         }),
            true },
        { "lower-case UUID",
            edited([](nlohmann::json& j) { j["pending"]["id"] = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"; }), true },
        { "null optionals", edited([](nlohmann::json& j) {
             // An explicit null counts the same as a missing key for these optional values.
             j["result"] = nullptr;
             j["progress"]["ducks"]["lastScore"] = nullptr;
         }),
            true },
        { "not JSON", text(R"({"version":1,"legacyMigrated":tr)"), false },
        { "empty", text(""), false },
        { "binary",
            [] {
                return std::vector<std::uint8_t> { 0xFF, 0x00, 0x7B, 0xFE };
            },
            false },
        { "array", text("[1]"), false },
        { "version 2", edited([](nlohmann::json& j) { j["version"] = 2; }), false },
        { "version 0", edited([](nlohmann::json& j) { j["version"] = 0; }), false },
        { "version as text", edited([](nlohmann::json& j) { j["version"] = "1"; }), false },
        { "no version", edited([](nlohmann::json& j) { j.erase("version"); }), false },
        { "no legacyMigrated", edited([](nlohmann::json& j) { j.erase("legacyMigrated"); }), false },
        { "no progress", edited([](nlohmann::json& j) { j.erase("progress"); }), false },
        { "progress as array", edited([](nlohmann::json& j) { j["progress"] = nlohmann::json::array(); }), false },
        { "fractional best", edited([](nlohmann::json& j) { j["progress"]["ducks"]["bestScore"] = 3100.5; }), false },
        { "whole best as float",
            text(R"({"version":1,"legacyMigrated":true,"progress":{"ducks":{"hasPlayed":true,"bestScore":3100.0,)"
                 R"("isUnlocked":true}},"mosaicX":0,"mosaicY":0})"),
            false },
        { "version as float", text(R"({"version":1.0,"legacyMigrated":true,"progress":{},"mosaicX":0,"mosaicY":0})"),
            false },
        { "best below the 64-bit range",
            text(R"({"version":1,"legacyMigrated":true,"progress":{"ducks":{"hasPlayed":true,)"
                 R"("bestScore":-9223372036854775809,"isUnlocked":true}},"mosaicX":0,"mosaicY":0})"),
            false },
        { "played as text", edited([](nlohmann::json& j) { j["progress"]["ducks"]["hasPlayed"] = "yes"; }), false },
        { "offset as text", edited([](nlohmann::json& j) { j["mosaicX"] = "0"; }), false },
        { "no offset y", edited([](nlohmann::json& j) { j.erase("mosaicY"); }), false },
        { "unknown stage", edited([](nlohmann::json& j) { j["pending"]["stage"] = "paused"; }), false },
        { "pending without game", edited([](nlohmann::json& j) { j["pending"].erase("gameID"); }), false },
        { "id not a UUID", edited([](nlohmann::json& j) { j["pending"]["id"] = "E621E1F8C36C495A93FC0C247A3E6E5F"; }),
            false },
        { "bad Base64", edited([](nlohmann::json& j) { j["pending"]["checkpoint"] = "eyJ2ZXJzaW9uIjoxfQ"; }), false },
        { "Base64 with line break",
            edited([](nlohmann::json& j) { j["pending"]["checkpoint"] = "eyJ2ZXJz\naW9uIjoxfQ=="; }), false },
        { "result without flag", edited([](nlohmann::json& j) {
             // The result has two flags and only one is given here. An incomplete result rejects
             // the whole document rather than just dropping the result.
             j["result"] = { { "id", kUuid }, { "gameID", "ducks" }, { "score", 1 }, { "bestScore", 1 },
                 { "unlockScore", 3000 }, { "isUnlocked", false } };
         }),
            false },
        { "offset beyond double",
            text(R"({"version":1,"legacyMigrated":true,"progress":{},"mosaicX":0,"mosaicY":1e999})"), false },
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy left by the case before would make a document that loads look as if it had been
        // rejected.
        forgetRejectedCopy();
        setLegacy(PimloxStore::duckHuntLegacyKey, 3200);
        const std::vector<std::uint8_t> stored = c.bytes();
        storeBytes(stored);

        const auto store = makeStore();
        // Taken straight after construction and before any operation, so the number is what
        // loading alone wrote.
        const int writes = takeWrites();
        const auto saved = savedDocument();
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->version, 1);
        EXPECT_TRUE(saved->legacyMigrated);
        // Holds on both paths: after construction the saved document and the store agree, whether
        // it was loaded or made anew.
        EXPECT_EQ(observe(*saved), observe(*store));
        if (c.loads) {
            // Loaded as stored: the legacy score is not taken over again, nothing is written back.
            const auto loaded = PimloxStoreDocument::decode(stored).value();
            EXPECT_EQ(observe(*store), observe(loaded));
            // The seeding would have given 3200, so 3100 shows that the migration flag kept the
            // legacy score out.
            EXPECT_EQ(store->progress("ducks").bestScore, 3100);
            EXPECT_EQ(writes, 0);
            // Compared byte for byte, which is stricter than comparing the decoded values: key
            // order, unknown keys and the case of the UUID are left as they were.
            EXPECT_EQ(defaults().data(PimloxStore::documentKey), stored);
            EXPECT_FALSE(rejectedCopy());
        } else {
            // Replaced at once by a fresh document with the legacy score, after keeping the old bytes.
            EXPECT_EQ(observe(*store),
                (Observed { { { "ducks", PimloxProgress { true, 3200, std::nullopt, true } } }, std::nullopt,
                    std::nullopt, 0, 0 }));
            // The copy holds the exact bytes, even when they are empty or binary. It is a file of
            // its own, so the one write counted below is the fresh document.
            EXPECT_EQ(rejectedCopy(), stored);
            EXPECT_FALSE(defaults().hasValue(PimloxStore::rejectedKey));
            EXPECT_EQ(writes, 1);
        }
    }

    nlohmann::json lower = validDocumentJson();
    lower["pending"]["id"] = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";
    storeJson(lower);
    // The identifier was stored in lower case and comes back in upper case, so the store keeps its
    // value and not its spelling.
    EXPECT_EQ(makeStore()->pending()->id.text(), kUuid);
}

TEST_F(PimloxStoreTest, FirstLaunchSeedsLegacyScoresOnceAndLeavesTheKeys)
{
    setLegacy(PimloxStore::duckHuntLegacyKey, 3200);
    {
        const auto store = makeStore();
        EXPECT_EQ(takeWrites(), 1);
        // The western key was not set, so there is no western entry at all, not one with a score
        // of 0. The legacy key knows a best score but no last one, so the last score stays empty.
        // With 3200 points the game is past its unlock score of 3000.
        EXPECT_EQ(store->progressData(),
            (std::map<std::string, PimloxProgress> { { "ducks", PimloxProgress { true, 3200, std::nullopt, true } } }));
        EXPECT_FALSE(store->pending());
        EXPECT_FALSE(store->result());
        EXPECT_EQ(store->unlockedCount(), 1);
        EXPECT_TRUE(savedDocument().value().legacyMigrated);
        EXPECT_FALSE(rejectedCopy());
    }
    EXPECT_EQ(defaults().integer(PimloxStore::duckHuntLegacyKey), 3200);
    // Looking for a legacy score must not create its key.
    EXPECT_FALSE(defaults().hasValue(PimloxStore::westernLegacyKey));

    // The shooting games keep raising their own best; the console took it over once only.
    setLegacy(PimloxStore::duckHuntLegacyKey, 9999);
    setLegacy(PimloxStore::westernLegacyKey, 2000);
    // The second store finds a migrated document. Neither the raised duck score nor the western
    // key, which did not exist at the first start, is taken over any more.
    const auto again = makeStore();
    EXPECT_EQ(takeWrites(), 0);
    EXPECT_EQ(again->progress("ducks").bestScore, 3200);
    EXPECT_FALSE(again->progressData().count("western"));
}

TEST_F(PimloxStoreTest, LegacySeedingMergesWithStoredProgressAndUsesTheStoresUnlockScore)
{
    struct Case
    {
        const char* name;
        std::optional<PimloxProgress> before; // from a stored, not yet migrated document
        std::function<void(UserDefaults&)> legacy;
        std::vector<PimloxGame> catalog;
        PimloxProgress expected;
    };
    // The first catalog entry is the duck game, here and in the other tests that take it by index.
    auto catalogWithDucksAt = [](std::int64_t unlock) {
        std::vector<PimloxGame> c = PimloxGame::catalog();
        c[0].unlockScore = unlock;
        return c;
    };
    const auto duck = [](std::int64_t v) { return [v](UserDefaults& d) { d.setInteger("duckHuntBestScore", v); }; };
    const std::vector<PimloxGame> noDucks(PimloxGame::catalog().begin() + 1, PimloxGame::catalog().end());
    // Expected values read as played, best, last, unlocked. A legacy key that is present means the
    // game was played, even if its value is negative or no number; the best is then 0. Otherwise
    // the higher best wins: 4000 stored against 100 keeps 4000 and the last score of 120. With an
    // unlock score of 100, a best of 150 unlocks; without the game in the catalog the built-in
    // 3000 applies, and 2999 is one short.
    const std::vector<Case> cases {
        { "negative", std::nullopt, duck(-5), PimloxGame::catalog(), { true, 0, std::nullopt, false } },
        { "not a number", std::nullopt, [](UserDefaults& d) { d.setData("duckHuntBestScore", bytesOf("many")); },
            PimloxGame::catalog(), { true, 0, std::nullopt, false } },
        { "one below", std::nullopt, duck(2999), PimloxGame::catalog(), { true, 2999, std::nullopt, false } },
        { "exactly", std::nullopt, duck(3000), PimloxGame::catalog(), { true, 3000, std::nullopt, true } },
        { "store's unlock score", std::nullopt, duck(150), catalogWithDucksAt(100), { true, 150, std::nullopt, true } },
        { "built-in unlock score", std::nullopt, duck(2999), noDucks, { true, 2999, std::nullopt, false } },
        { "stored best is higher", PimloxProgress { true, 4000, 120, true }, duck(100), PimloxGame::catalog(),
            { true, 4000, 120, true } },
        { "never locks again", PimloxProgress { false, 10, std::nullopt, true }, duck(20), PimloxGame::catalog(),
            { true, 20, std::nullopt, true } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PimloxStoreDocument doc; // not migrated yet: it is loaded, then seeded
        if (c.before)
            doc.progress["ducks"] = *c.before;
        // A second game without a legacy score shows that seeding leaves other entries as they
        // are.
        doc.progress["hoops"] = PimloxProgress { true, 5, 5, false };
        storeDocument(doc);
        c.legacy(defaults());
        takeWrites();
        const auto store = makeStore(c.catalog);
        EXPECT_EQ(store->progress("ducks"), c.expected);
        EXPECT_EQ(store->progress("hoops"), (PimloxProgress { true, 5, 5, false }));
        // The merged progress and the migration flag go out together. Two separate writes could
        // leave a state on disk where the score is merged but the flag is not yet set.
        EXPECT_EQ(takeWrites(), 1);
        EXPECT_FALSE(rejectedCopy());
        EXPECT_EQ(observe(savedDocument().value()), observe(*store));
        // Lets the next case start without this score. The write it causes is swallowed when that
        // case stores its document.
        defaults().remove(PimloxStore::duckHuntLegacyKey);
    }
}

TEST_F(PimloxStoreTest, CatalogDropsEmptyAndRepeatedIds)
{
    const std::vector<PimloxGame> given {
        { "rally", "RALLY", "rally-cover", 250, ArcadeGame::mini, "A", "a" },
        { "", "NOTHING", "-cover", 1, ArcadeGame::mini, "", "" },
        { "ducks", "DUCK HUNT", "ducks-cover", 3000, ArcadeGame::ducks, "", "" },
        { "rally", "SECOND RALLY", "rally-cover", 1, ArcadeGame::mini, "B", "b" },
    };
    const auto store = makeStore(given);
    // Must stop the test if it fails, since the next lines index both entries.
    ASSERT_EQ(store->catalog().size(), 2u);
    // The first of two entries with the same id wins, and the order of those that remain is kept.
    EXPECT_EQ(store->catalog()[0], given[0]);
    EXPECT_EQ(store->catalog()[1], given[2]);
    EXPECT_EQ(store->game("rally")->title, "RALLY");
    EXPECT_FALSE(store->game("").has_value());
    // This is the title of an existing game, not its id, and ids are compared with their case.
    EXPECT_FALSE(store->game("RALLY").has_value());
}

namespace {

enum class Situation {
    free,
    selectedLocked,
    selectedUnlocked,
    playing,
    result,
    playingWithResult,
    selectedGone,
    playingGone
};

const char* situationName(Situation s)
{
    // Indexed by the enum value, so the names must stay in the order of Situation. A new situation
    // needs a name here, a case in documentFor() and a place in the list the test loops over.
    static const char* names[] = { "free", "selected locked", "selected unlocked", "playing", "result",
        "playing with result", "selected gone", "playing gone" };
    return names[int(s)];
}

// Ducks unlocked, western locked, a game that left the catalog still unlocked.
PimloxStoreDocument documentFor(Situation s)
{
    // Marked as migrated so that creating a store from it writes nothing, which the test relies on
    // when it counts.
    PimloxStoreDocument doc;
    doc.legacyMigrated = true;
    doc.progress["ducks"] = PimloxProgress { true, 3500, 3500, true };
    doc.progress["western"] = PimloxProgress { true, 100, 100, false };
    doc.progress["gone"] = PimloxProgress { true, 10, 10, true };
    doc.mosaicX = 3;
    doc.mosaicY = 4;
    const PimloxResult result { uuidNumber(900), "western", 100, 100, 1500, false, false };
    // Keeps the stage and the checkpoint consistent: a game being played has the old checkpoint, a
    // selected one has none yet.
    const auto pending = [&](const char* game, PimloxPending::Stage stage) {
        doc.pending = PimloxPending { uuidNumber(800), game, stage,
            stage == PimloxPending::Stage::playing ? std::optional(bytesOf("old")) : std::nullopt };
    };
    switch (s) {
    case Situation::free:
        break;
    case Situation::selectedLocked:
        pending("western", PimloxPending::Stage::selected);
        break;
    case Situation::selectedUnlocked:
        pending("ducks", PimloxPending::Stage::selected);
        break;
    case Situation::playing:
        pending("ducks", PimloxPending::Stage::playing);
        break;
    case Situation::result:
        doc.result = result;
        break;
    case Situation::playingWithResult:
        pending("ducks", PimloxPending::Stage::playing);
        doc.result = result;
        break;
    // The progress calls this game unlocked, but the catalog does not have it. It shows which
    // operations ask the catalog and which are content with the pending game.
    case Situation::selectedGone:
        pending("gone", PimloxPending::Stage::selected);
        break;
    case Situation::playingGone:
        pending("gone", PimloxPending::Stage::playing);
        break;
    }
    return doc;
}

} // namespace

// Tries each operation in each situation. Where it may act, it must cause one write and one
// signal; elsewhere it must leave no trace at all, neither in memory nor in the stored bytes.
TEST_F(PimloxStoreTest, EachOperationActsOnlyWhenItsPreconditionsHoldAndWritesOnce)
{
    using S = Situation;
    const std::vector<Situation> all { S::free, S::selectedLocked, S::selectedUnlocked, S::playing, S::result,
        S::playingWithResult, S::selectedGone, S::playingGone };
    struct Op
    {
        const char* name;
        // Runs the operation; returns what it reported, when it reports anything.
        std::function<std::optional<bool>(PimloxStore&)> run;
        // A rule changed in the store has to be changed here too. An empty set means the operation
        // must be refused everywhere.
        std::set<Situation> actsIn;
    };
    // A fixed seed makes the draws repeatable. The same generator is shared by the operations that
    // draw, so its state moves on from one situation to the next.
    std::mt19937_64 generator(7);
    // A new game needs a free console, with neither a pending game nor a result. A locked draw
    // cannot be skipped, so it has to be played, but a selected game that left the catalog can be
    // skipped, or the player would be stuck with it.
    const std::vector<Op> ops {
        { "beginRandom", [&](PimloxStore& s) { return std::optional(s.beginRandom(generator).has_value()); },
            { S::free } },
        { "beginDirect unlocked", [](PimloxStore& s) { return std::optional(s.beginDirect("ducks")); }, { S::free } },
        { "beginDirect locked", [](PimloxStore& s) { return std::optional(s.beginDirect("western")); }, {} },
        { "beginDirect unknown", [](PimloxStore& s) { return std::optional(s.beginDirect("gone")); }, {} },
        { "skipPending", [&](PimloxStore& s) { return std::optional(s.skipPending(generator).has_value()); },
            { S::selectedUnlocked, S::selectedGone } },
        { "markStarted",
            [](PimloxStore& s) {
                // Starting a selected game works whether it is locked or not, but not once it is
                // gone from the catalog.
                s.markStarted();
                return std::optional<bool>();
            },
            { S::selectedLocked, S::selectedUnlocked } },
        { "saveCheckpoint",
            [](PimloxStore& s) {
                // Differs from the checkpoint in the prepared document, so that acting shows as a
                // change. A running game can save its state even if the catalog no longer has it.
                s.saveCheckpoint(bytesOf("new"));
                return std::optional<bool>();
            },
            { S::playing, S::playingWithResult, S::playingGone } },
        { "finish",
            [](PimloxStore& s) {
                // Unlike a checkpoint, finishing needs the game in the catalog.
                s.finish(50);
                return std::optional<bool>();
            },
            { S::playing } },
        { "dismissResult",
            [](PimloxStore& s) {
                // A result can be dismissed while another game is already being played; that game
                // stays pending.
                s.dismissResult();
                return std::optional<bool>();
            },
            { S::result, S::playingWithResult } },
        { "mosaic unchanged",
            [](PimloxStore& s) {
                // The same offset as in the prepared document, so there is nothing to save.
                s.saveMosaicOffset({ 3, 4 });
                return std::optional<bool>();
            },
            {} },
        { "mosaic NaN",
            [](PimloxStore& s) {
                // One coordinate that is not finite rejects the point as a whole. The valid 9 is
                // not taken over on its own.
                s.saveMosaicOffset({ std::numeric_limits<double>::quiet_NaN(), 9 });
                return std::optional<bool>();
            },
            {} },
        { "mosaic infinite",
            [](PimloxStore& s) {
                s.saveMosaicOffset({ 9, -std::numeric_limits<double>::infinity() });
                return std::optional<bool>();
            },
            {} },
        { "mosaic moved",
            [](PimloxStore& s) {
                // One coordinate changed is enough. The offset does not depend on the game, so it
                // can be saved in any situation.
                s.saveMosaicOffset({ 3, 40.5 });
                return std::optional<bool>();
            },
            { all.begin(), all.end() } },
    };

    for (const Op& op : ops) {
        for (const Situation situation : all) {
            SCOPED_TRACE(std::string(op.name) + " in " + situationName(situation));
            storeDocument(documentFor(situation));
            const auto store = makeStore();
            ASSERT_EQ(takeWrites(), 0);
            const Observed before = observe(*store);
            const auto bytesBefore = defaults().data(PimloxStore::documentKey);
            // Clears the count so that the signals seen below come from this operation alone.
            takeSignals();

            const bool acts = op.actsIn.count(situation) > 0;
            const std::optional<bool> reported = op.run(*store);
            // Operations without a return value give nullopt, and then the effects below are the
            // only evidence.
            if (reported) {
                EXPECT_EQ(*reported, acts);
            }
            EXPECT_EQ(takeWrites(), acts ? 1 : 0);
            EXPECT_EQ(takeSignals(), acts ? 1 : 0);
            if (acts) {
                // This holds for a skip that draws the same game again as well, because the new
                // draw has a new identifier.
                EXPECT_NE(observe(*store), before);
                EXPECT_EQ(observe(savedDocument().value()), observe(*store));
            } else {
                EXPECT_EQ(observe(*store), before);
                EXPECT_EQ(defaults().data(PimloxStore::documentKey), bytesBefore);
            }
        }
    }
}

TEST_F(PimloxStoreTest, DrawsStartsCheckpointsAndDismissesThroughTheLifeCycle)
{
    PimloxStoreDocument doc;
    doc.legacyMigrated = true;
    doc.progress["tennis"] = PimloxProgress { true, 250, 10, true };
    storeDocument(doc);
    const auto store = makeStore();
    std::mt19937_64 generator(11);

    const auto drawn = store->beginRandom(generator);
    ASSERT_TRUE(drawn);
    ASSERT_TRUE(store->pending());
    EXPECT_EQ(store->pending()->gameID, drawn->id);
    // The first identifier the fixture hands out. Loading and storing the document did not use one
    // up.
    EXPECT_EQ(store->pending()->id, uuidNumber(1));
    EXPECT_EQ(store->pending()->stage, PimloxPending::Stage::selected);
    EXPECT_FALSE(store->pending()->checkpoint);
    EXPECT_FALSE(store->beginRandom(generator)); // one drawn game at a time

    store->dismissResult(); // nothing to dismiss
    store->markStarted();
    EXPECT_EQ(store->pending()->stage, PimloxPending::Stage::playing);
    EXPECT_TRUE(store->progress(drawn->id).hasPlayed);
    // The drawn game depends on the generator, so both outcomes are allowed for. Starting sets the
    // played flag and nothing else: the tennis scores stay, and another game has a best of 0 and
    // no last score.
    const PimloxProgress expected = drawn->id == "tennis" ? PimloxProgress { true, 250, 10, true }
                                                          : PimloxProgress { true, 0, std::nullopt, false };
    EXPECT_EQ(store->progress(drawn->id), expected);

    // Drops the writes of the draw and the start, so that the checkpoints are counted alone.
    takeWrites();
    store->saveCheckpoint(bytesOf("{\"version\":1,\"a\":1}"));
    EXPECT_EQ(takeWrites(), 1);
    store->saveCheckpoint(bytesOf("{\"version\":1,\"a\":1}")); // equal bytes are still a checkpoint
    EXPECT_EQ(takeWrites(), 1);
    EXPECT_EQ(store->pending()->checkpoint, bytesOf("{\"version\":1,\"a\":1}"));
    EXPECT_EQ(savedDocument()->pending, store->pending());
    EXPECT_FALSE(store->skipPending(generator)); // a started game is finished, never skipped

    store->finish(12);
    EXPECT_FALSE(store->pending());
    ASSERT_TRUE(store->result());
    // The result takes over the identifier of the draw, which ties it to the run that produced it.
    EXPECT_EQ(store->result()->id, uuidNumber(1));
    store->dismissResult();
    EXPECT_FALSE(store->result());
    EXPECT_FALSE(savedDocument()->result);

    // A skip draws again with a new identifier, even when the same game comes up.
    const std::vector<PimloxGame> single { PimloxGame::catalog()[0] };
    // The first store still exists but is not used from here on. It keeps its own state in memory,
    // and a change through it would save that state over this document.
    doc.progress["ducks"] = PimloxProgress { true, 3000, 3000, true };
    storeDocument(doc);
    // With a single game to choose from, the skip has to draw the same one again, which leaves the
    // identifier as the sign of a new draw.
    const auto one = makeStore(single);
    ASSERT_TRUE(one->beginRandom(generator));
    const PimloxUuid first = one->pending()->id;
    const auto again = one->skipPending(generator);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, "ducks");
    EXPECT_NE(one->pending()->id, first);
    EXPECT_EQ(one->pending()->stage, PimloxPending::Stage::selected);

    // Nothing to draw from an empty catalog.
    const auto empty = makeStore({});
    takeWrites();
    EXPECT_FALSE(empty->beginRandom(generator));
    EXPECT_FALSE(empty->beginDirect("ducks"));
    EXPECT_EQ(takeWrites(), 0);
}

TEST_F(PimloxStoreTest, DrawsEveryCatalogEntryAlike)
{
    PimloxStoreDocument doc;
    doc.legacyMigrated = true;
    // With every game unlocked, any draw can be skipped. A locked one would make skipPending()
    // return nothing and end the loop below with an exception.
    for (const PimloxGame& g : PimloxGame::catalog())
        doc.progress[g.id] = PimloxProgress { true, g.unlockScore, g.unlockScore, true };
    storeDocument(doc);
    const auto store = makeStore();
    std::mt19937_64 generator(2024);
    std::map<std::string, int> counts;
    ASSERT_TRUE(store->beginRandom(generator));
    // The first draw is not counted, so the counts add up to exactly 800, drawn with skipPending()
    // alone.
    for (int i = 0; i < 800; ++i)
        ++counts[store->skipPending(generator).value().id];
    ASSERT_EQ(counts.size(), PimloxGame::catalog().size());
    for (const auto& [id, n] : counts) {
        // The limits allow 51 to 149 draws for a game. That is wide enough for ordinary scatter
        // and narrow enough to show a game that is clearly favoured or left out. With the fixed
        // seed the counts are repeatable.
        EXPECT_GT(n, 50) << id;
        EXPECT_LT(n, 150) << id;
    }
}

TEST_F(PimloxStoreTest, FinishRecordsTheRunAndUnlocksAtTheUnlockScore)
{
    struct Case
    {
        const char* name;
        // Without a value the game has no progress entry at all, and finishing has to create it.
        std::optional<PimloxProgress> before;
        std::int64_t score;
        PimloxProgress after;
        // True only for the run that opens the game. A later run above the unlock score reports
        // false, though the game stays unlocked.
        bool newlyUnlocked;
    };
    // Western unlocks at 1500.
    const std::vector<Case> cases {
        { "negative score counts as 0", std::nullopt, -40, { true, 0, 0, false }, false },
        { "below the unlock score", PimloxProgress { true, 900, 900, false }, 1499, { true, 1499, 1499, false },
            false },
        { "exactly the unlock score", PimloxProgress { true, 900, 900, false }, 1500, { true, 1500, 1500, true },
            true },
        { "unlocked again", PimloxProgress { true, 1600, 1600, true }, 2000, { true, 2000, 2000, true }, false },
        { "worse run keeps the best", PimloxProgress { true, 1600, 1600, true }, 30, { true, 1600, 30, true }, false },
        { "huge score", std::nullopt, std::numeric_limits<std::int64_t>::max(),
            { true, std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(), true }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PimloxStoreDocument doc;
        doc.legacyMigrated = true;
        if (c.before)
            doc.progress["western"] = *c.before;
        // A run that has been started, because finish() ignores a game that is merely selected.
        doc.pending = PimloxPending { uuidNumber(77), "western", PimloxPending::Stage::playing, bytesOf("cp") };
        storeDocument(doc);
        const auto store = makeStore();
        // A score of 1499 raises the best from 900 to 1499 and leaves the game locked; 1500 opens
        // it. After a best of 1600, a run of 30 changes the last score but not the best. The
        // largest 64-bit score has to pass through without overflowing.
        store->finish(c.score);
        EXPECT_EQ(takeWrites(), 1);
        EXPECT_EQ(store->progress("western"), c.after);
        EXPECT_FALSE(store->pending());
        // The result carries the score after negative values were raised to 0, the best including
        // this run, and the unlock score it was measured against.
        EXPECT_EQ(store->result(),
            (PimloxResult { uuidNumber(77), "western", std::max<std::int64_t>(c.score, 0), c.after.bestScore, 1500,
                c.newlyUnlocked, c.after.isUnlocked }));
        EXPECT_EQ(observe(savedDocument().value()), observe(*store));
        // The document holds no other progress, so the western game alone decides the count.
        EXPECT_EQ(store->unlockedCount(), c.after.isUnlocked ? 1 : 0);
    }
}

TEST_F(PimloxStoreTest, RunCallbacksCountOnlyForTheCurrentDraw)
{
    PimloxStoreDocument doc;
    doc.legacyMigrated = true;
    doc.progress["ducks"] = PimloxProgress { true, 3000, 3000, true };
    storeDocument(doc);
    const auto store = makeStore();
    ASSERT_TRUE(store->beginDirect("ducks"));
    // Copied before the skip, which replaces the pending game and its identifier.
    const PimloxUuid oldRun = store->pending()->id;
    ASSERT_TRUE(store->skipPending()); // the system's randomness
    const PimloxUuid currentRun = store->pending()->id;
    ASSERT_NE(oldRun, currentRun);
    // The current run has to be in play for this test to mean anything. Otherwise the late calls
    // would be refused because of the stage, whatever identifier they carried.
    store->markStarted();
    takeWrites();
    takeSignals();

    // A run left behind by the redraw hands over late: ignored.
    store->saveCheckpoint(oldRun, bytesOf("stale"));
    store->finish(oldRun, 99999);
    EXPECT_EQ(takeWrites(), 0);
    EXPECT_EQ(takeSignals(), 0);
    EXPECT_FALSE(store->pending()->checkpoint);
    EXPECT_FALSE(store->result());

    store->saveCheckpoint(currentRun, bytesOf("fresh"));
    EXPECT_EQ(store->pending()->checkpoint, bytesOf("fresh"));
    EXPECT_EQ(takeWrites(), 1);
    // Has to be read before finish(), which clears the pending game.
    const std::string drawnGame = store->pending()->gameID;
    store->finish(currentRun, 10);
    ASSERT_TRUE(store->result());
    EXPECT_EQ(store->result()->id, currentRun);
    EXPECT_EQ(store->result()->gameID, drawnGame);
    EXPECT_EQ(takeWrites(), 1);

    // After the run finished, its own late calls change nothing either.
    store->finish(currentRun, 5000);
    store->saveCheckpoint(currentRun, bytesOf("late"));
    EXPECT_EQ(store->result()->score, 10);
    EXPECT_EQ(takeWrites(), 0);
}

TEST_F(PimloxStoreTest, EveryChangeReturnsAtOnceOnASlowDiskAndIsOnDiskOnceTheWriterIsDone)
{
    PimloxStoreDocument doc;
    doc.legacyMigrated = true;
    // Unlocked, because beginDirect() refuses a locked game.
    doc.progress["hoops"] = PimloxProgress { true, 400, 400, true };
    storeDocument(doc);
    const auto store = makeStore();
    // Every write of the file takes 400 ms, as on a busy disk or a network folder.
    defaults().setWriteHook([] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); });
    QElapsedTimer timer;
    // Started after the store was made and its document saved, so the time covers the changes
    // alone.
    timer.start();
    ASSERT_TRUE(store->beginDirect("hoops"));
    store->markStarted();
    for (int i = 0; i < 10; ++i)
        store->saveCheckpoint(bytesOf("{\"second\":" + std::to_string(i) + "}"));
    // Twelve commits in less time than one write of the disk.
    EXPECT_LT(timer.elapsed(), 200);
    const std::string id = store->pending()->id.text();
    // Even if each of the twelve changes were written separately, 400 ms each would come to 4.8
    // seconds, well within the limit.
    EXPECT_TRUE(defaults().waitUntilWritten(std::chrono::seconds(10)));

    // Read the file itself, not the values in memory.
    QFile file(filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray onDisk = file.readAll();
    EXPECT_TRUE(onDisk.contains(QByteArray::fromStdString(id))) << onDisk.toStdString();
    EXPECT_TRUE(onDisk.contains("hoops"));
    // A second reader of the same file starts without the first one's memory. It must find the
    // last of the ten checkpoints, not an earlier one.
    UserDefaults reread(filePath());
    PimloxStore again(reread, PimloxGame::catalog());
    ASSERT_TRUE(again.pending());
    EXPECT_EQ(again.pending()->checkpoint, bytesOf("{\"second\":9}"));
}

TEST_F(PimloxStoreTest, ALargeRejectedDocumentIsKeptOnceAndLeavesLaterWritesAsSmallAsANormalOne)
{
    // A normal document's settings file, for comparison.
    storeDocument(PimloxStoreDocument {});
    makeStore()->saveMosaicOffset(QPointF(0, 10));
    const qint64 normalSize = QFileInfo(filePath()).size();
    ASSERT_GT(normalSize, 0);
    takeWrites();

    // The stored document is garbage, 8 MiB of it.
    std::vector<std::uint8_t> garbage(8 * 1024 * 1024);
    // Gives letters from a to z in a pattern that repeats after 26 bytes: a, h, o, v and so on.
    // The result is no JSON, and it is not uniform, so the comparison of the copy below can notice
    // shifted content.
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = std::uint8_t('a' + i * 7 % 26);
    storeBytes(garbage);
    forgetRejectedCopy();
    // Makes sure the garbage really is in the settings file, or the small size measured later
    // would prove nothing.
    ASSERT_GT(QFileInfo(filePath()).size(), qint64(garbage.size()));

    // The fixture's counter looks at the settings file only, so the copy needs its own. It has to
    // exist before the store, which makes the copy while it is constructed.
    WriteCounter copies(QFileInfo(filePath()).absolutePath(), PimloxStore::rejectedKey);
    const auto store = makeStore();
    settle(defaults());
    // One copy, bounded, written once; none in the settings.
    EXPECT_EQ(copies.take(), 1);
    const auto copy = rejectedCopy();
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->size(), PimloxStore::rejectedCopyLimit);
    // Compares as many bytes as the copy has, so the copy must be the beginning of the garbage,
    // cut at the limit.
    EXPECT_TRUE(std::equal(copy->begin(), copy->end(), garbage.begin()));
    EXPECT_FALSE(defaults().hasValue(PimloxStore::rejectedKey));
    // The allowance of 256 bytes covers small differences between two ordinary documents. Garbage
    // left in the settings would exceed it by far.
    EXPECT_LE(QFileInfo(filePath()).size(), normalSize + 256);

    // Every later write is a normal document's, and the copy is not written again.
    takeWrites();
    ASSERT_TRUE(store->beginRandom());
    // The writer is waited for after each change, so the changes cannot share a write and the sum
    // has to be exactly four.
    int writes = takeWrites();
    store->markStarted();
    writes += takeWrites();
    store->saveCheckpoint(bytesOf("{}"));
    writes += takeWrites();
    store->saveMosaicOffset(QPointF(0, 99));
    writes += takeWrites();
    EXPECT_EQ(writes, 4);
    EXPECT_EQ(copies.take(), 0);
    EXPECT_LE(QFileInfo(filePath()).size(), normalSize + 256);
    EXPECT_EQ(rejectedCopy(), copy);
}

TEST_F(PimloxStoreTest, AnOldRejectedCopyInTheSettingsMovesToItsOwnFileWhole)
{
    // Earlier versions kept the copy in the settings, where every write carried it again.
    const std::vector<std::uint8_t> older = bytesOf(R"({"version":1,"legacyMigrated":tr)");
    defaults().setData(PimloxStore::rejectedKey, older);
    PimloxStoreDocument doc;
    // Already migrated, so seeding gives the store no reason to write and the single write counted
    // below belongs to the move.
    doc.legacyMigrated = true;
    storeDocument(doc);
    const auto store = makeStore();
    EXPECT_EQ(rejectedCopy(), older);
    EXPECT_FALSE(defaults().hasValue(PimloxStore::rejectedKey));
    // The one write that takes it out of the settings.
    EXPECT_EQ(takeWrites(), 1);
    // The move does not touch the document itself, which is valid and loads as usual.
    EXPECT_EQ(observe(*store), observe(doc));
}

TEST_F(PimloxStoreTest, AValueThatIsNotDataIsKeptAsItStandsInTheFile)
{
    // Typed into the settings file by hand: the settings reader makes a list, a number, a text or an
    // unknown type of these, none of them data.
    const std::vector<std::string> values {
        R"({"version":1,"legacyMigrated":true,"progress":{},"mosaicX":0,"mosaicY":0})",
        R"(@Variant(\0\0\0\x7f\0\0\0\nNoSuchType\0))",
        "42",
        R"("quoted, with a comma")",
        R"(@ByteArray(unterminated)",
        // Bytes cut short: the settings reader makes empty bytes of it.
        R"(@Variant(\0\0\0\f\0\0\0\x10{"version":1))",
    };
    int n = 0;
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        forgetRejectedCopy();
        // Each value gets a settings file of its own. It lies in the fixture's directory, so the
        // store puts the rejected copy where rejectedCopy() looks for it.
        const QString path = QFileInfo(filePath()).absolutePath() + "/hand" + QString::number(++n) + ".ini";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Written as plain text, because saving through the defaults would store proper data. Keys
        // without a group belong in the General section of an INI file.
        file.write(QByteArray::fromStdString("[General]\nduckHuntBestScore=3200\npimlox.console.v1=" + value + "\n"));
        // Closing flushes the text to disk before the defaults read it.
        file.close();

        UserDefaults hand(path);
        ASSERT_TRUE(hand.hasValue(PimloxStore::documentKey));
        EXPECT_EQ(hand.storedText(PimloxStore::documentKey), bytesOf(value));
        PimloxStore store(hand, PimloxGame::catalog());
        // The copy is the text as typed, not the value the settings reader made of it. For the
        // cut-off bytes that value would be empty, and nothing of the original would be left to
        // keep.
        EXPECT_EQ(rejectedCopy(), bytesOf(value));
        // Replaced by a fresh document, the legacy score taken over.
        EXPECT_EQ(store.progress("ducks").bestScore, 3200);
        ASSERT_TRUE(hand.data(PimloxStore::documentKey));
        EXPECT_TRUE(PimloxStoreDocument::decode(*hand.data(PimloxStore::documentKey)));
    }
}

TEST_F(PimloxStoreTest, AFailedWriteIsReportedOnceAndPlayGoesOn)
{
    // A directory of its own, so it can be taken away without removing the fixture's files.
    const QString dir = QFileInfo(filePath()).absolutePath() + "/settings";
    ASSERT_TRUE(QDir().mkpath(dir));
    UserDefaults local(dir + "/pimlox.ini");
    PimloxStore store(local, PimloxGame::catalog());
    // The constructor has saved a first document. Waiting here ensures that its success is
    // reported before the directory goes away.
    settle(local);
    EXPECT_FALSE(store.savesFailing());
    QSignalSpy failures(&store, &PimloxStore::saveFailed);

    // The settings directory turns into something no file can be written in.
    ASSERT_TRUE(QDir(dir).removeRecursively());
    {
        // A plain file now has the directory's name, so nothing can be created below it. This also
        // works for an administrator, whom missing permissions would not stop.
        QFile blocker(dir);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    QSignalSpy recoveries(&store, &PimloxStore::saveRecovered);
    ASSERT_TRUE(store.beginRandom());
    // The failure is noticed by the writer and reaches the store as an event, so it cannot be
    // checked before this.
    settle(local);
    EXPECT_TRUE(store.savesFailing());
    EXPECT_EQ(failures.count(), 1);
    // Play goes on in memory, and the failure is not told again with every write.
    store.markStarted();
    settle(local);
    store.saveCheckpoint(bytesOf("{}"));
    settle(local);
    EXPECT_EQ(store.pending()->stage, PimloxPending::Stage::playing);
    EXPECT_EQ(failures.count(), 1);
    EXPECT_EQ(recoveries.count(), 0);

    // Once the disk takes writes again, the next one stores everything, and says so once.
    ASSERT_TRUE(QFile::remove(dir));
    ASSERT_TRUE(QDir().mkpath(dir));
    store.saveCheckpoint(bytesOf("{\"k\":1}"));
    settle(local);
    EXPECT_FALSE(store.savesFailing());
    EXPECT_EQ(recoveries.count(), 1);
    store.saveMosaicOffset(QPointF(0, 5));
    settle(local);
    // The write before succeeded like the one that ended the failure, but a recovery is announced
    // just at the change from failing to working.
    EXPECT_EQ(recoveries.count(), 1);

    // A failure after that is a new one, and told again.
    ASSERT_TRUE(QDir(dir).removeRecursively());
    {
        QFile blocker(dir);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // Differs from the offset of 5 saved before, as an unchanged offset would not cause a write
    // and the failure would go unnoticed.
    store.saveMosaicOffset(QPointF(0, 6));
    settle(local);
    EXPECT_TRUE(store.savesFailing());
    EXPECT_EQ(failures.count(), 2);
    ASSERT_TRUE(QFile::remove(dir));
    ASSERT_TRUE(QDir().mkpath(dir));
    // The same bytes as the checkpoint before. Checkpoints are written even when they are equal,
    // so this is enough to store the current state again.
    store.saveCheckpoint(bytesOf("{\"k\":1}"));
    settle(local);
    UserDefaults reread(dir + "/pimlox.ini");
    PimloxStore again(reread, PimloxGame::catalog());
    ASSERT_TRUE(again.pending());
    EXPECT_EQ(again.pending()->checkpoint, bytesOf("{\"k\":1}"));

    // A store that cannot write even its first document knows it from the start.
    UserDefaults nowhere(dir + "/pimlox.ini/below/pimlox.ini");
    PimloxStore blocked(nowhere, PimloxGame::catalog());
    settle(nowhere);
    EXPECT_TRUE(blocked.savesFailing());
}

TEST_F(PimloxStoreTest, ALinkOrFolderAtTheRejectedCopysNameIsLeftAloneAndTheCopyStaysInTheSettings)
{
    struct Case
    {
        const char* name;
        // The assertions in these functions leave just the function when they fail, not the test
        // that calls it.
        std::function<void(const QString& at, const QString& outside)> place;
    };
    const std::vector<Case> cases {
        { "a link to a file elsewhere",
            [](const QString& at, const QString& outside) {
                QFile file(outside);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("precious");
                file.close();
                ASSERT_TRUE(QFile::link(outside, at));
            } },
        { "a dangling link", [](const QString& at, const QString& outside) { ASSERT_TRUE(QFile::link(outside, at)); } },
        { "a folder", [](const QString& at, const QString&) { ASSERT_TRUE(QDir().mkpath(at)); } },
    };
    const std::vector<std::uint8_t> damaged = bytesOf(R"({"version":1,"legacyMigrated":tr)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // The target lies outside the settings directory, so a write that followed the link would
        // show up there.
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.filePath("target");
        const QString at = dir.filePath(PimloxStore::rejectedKey);
        c.place(at, outside);
        // With the dangling link the target does not exist, and following the link would create
        // it. That is why its absence is checked as well as its content.
        const bool outsideExisted = QFileInfo::exists(outside);
        {
            // These defaults are destroyed at the end of the block, so the ones that follow read
            // the damaged document from the file.
            UserDefaults local(dir.filePath("pimlox.ini"));
            local.setInteger(PimloxStore::duckHuntLegacyKey, 3200);
            local.setData(PimloxStore::documentKey, damaged);
            settle(local);
        }
        UserDefaults local(dir.filePath("pimlox.ini"));
        PimloxStore store(local, PimloxGame::catalog());
        // The program runs: a fresh document with the legacy score.
        EXPECT_EQ(store.progress("ducks").bestScore, 3200);
        settle(local);
        // Failing to place the copy is not a failure to save: the settings file itself is written
        // as usual.
        EXPECT_FALSE(store.savesFailing());
        // The damaged bytes are kept under the old key; nothing outside the folder was touched.
        EXPECT_EQ(local.data(PimloxStore::rejectedKey), damaged);
        EXPECT_EQ(QFileInfo::exists(outside), outsideExisted);
        if (outsideExisted) {
            QFile file(outside);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), "precious");
        }
        const QFileInfo after(at);
        // Whatever was placed there must still be what it was, and not have been replaced by a
        // regular file with the copy.
        EXPECT_TRUE(after.isSymLink() || after.isDir());
        if (after.isDir()) {
            // The copy must not have been put inside the folder either.
            EXPECT_TRUE(QDir(at).isEmpty());
        }

        // At the next start the copy stays in the settings while the name is taken.
        UserDefaults next(dir.filePath("pimlox.ini"));
        // The document is valid by now, so this start is about the old key alone. With the name
        // free, the copy would be moved out of the settings; here it has to stay, or the damaged
        // bytes would be lost.
        PimloxStore later(next, PimloxGame::catalog());
        settle(next);
        EXPECT_EQ(next.data(PimloxStore::rejectedKey), damaged);
        EXPECT_EQ(QFileInfo::exists(outside), outsideExisted);
    }
}
