// The console's catalog, its records' JSON forms and the saved document's reader.
#include "Console/PimloxStoreDocument.h"
#include "Console/PimloxStoreRecords.h"

#include "Common/StrictJson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the console's game catalog, the JSON forms of its progress, pending and result records,
// and the document that stores them together. Most tests turn a value into JSON or text and read
// it back, then spoil one detail and expect the reader to refuse the whole input. Unknown keys are
// tolerated and optional ones may be absent or null, while a required key must be present with the
// right type. The helpers below supply valid JSON for the tests to damage, and decodes() turns a
// read error into a plain false. Base64 and UUID parsing are tested on their own because the
// pending record depends on both.
std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return { text.begin(), text.end() };
}

// Written in upper case because text() produces that form, and the tests compare its output with
// this string directly.
const std::string kUuid = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

// For valid text: value() throws when parsing failed, so malformed input has to go through parse()
// as in the UUID test.
PimloxUuid uuid(const std::string& text)
{
    return PimloxUuid::parse(text).value();
}

// A complete pending record, built anew on each call so that a case can remove or replace one key
// without affecting the next.
nlohmann::json pendingJson()
{
    return { { "id", kUuid }, { "gameID", "rally" }, { "stage", "playing" }, { "checkpoint", "eyJ2ZXJzaW9uIjoxfQ==" } };
}

// Holds every key the result reader requires. The missing key test walks over these keys, so an
// optional key added here would make that test fail.
nlohmann::json resultJson()
{
    return { { "id", kUuid }, { "gameID", "hoops" }, { "score", 410 }, { "bestScore", 410 }, { "unlockScore", 400 },
        { "newlyUnlocked", true }, { "isUnlocked", true } };
}

// Only strictjson::ReadError counts as a refusal. Another exception type escapes and fails the
// test, so a reader that lets a JSON library error through is noticed.
template <class Record> bool decodes(const nlohmann::json& json)
{
    try {
        (void)Record::fromJson(json);
        return true;
    } catch (const strictjson::ReadError&) {
        return false;
    }
}

} // namespace

TEST(PimloxCatalog, ShootingGamesFirstThenMiniGamesInLibraryOrder)
{
    const auto& catalog = PimloxGame::catalog();
    std::vector<std::string> ids;
    for (const auto& g : catalog)
        ids.push_back(g.id);
    // The order is part of the contract, and the checks below also address games by position.
    EXPECT_EQ(ids,
        (std::vector<std::string> {
            "ducks", "western", "block-breaker", "rally", "marble-run", "alien-attack", "hoops", "tennis" }));
    // Stops here on a wrong count, since the indexes below would run past the end.
    ASSERT_EQ(catalog.size(), 8u);

    EXPECT_EQ(catalog[0],
        (PimloxGame { "ducks", "DUCK HUNT", "ducks-cover", 3000, ArcadeGame::ducks, "ONE DUCK. THREE CHANCES.",
            "Aim with your AirPod and tap to shoot. Three shots per duck. Ten ducks per "
            "round. Ammo reloads automatically." }));
    EXPECT_EQ(catalog[1].title, "SALOON SHOOTOUT");
    EXPECT_EQ(catalog[1].unlockScore, 1500);
    EXPECT_EQ(catalog[1].entryPoint, ArcadeGame::western);

    // Thresholds of the mini games from index 2 on, hence the i - 2 below: hoops is catalog[6] and
    // takes unlocks[4], which is 400.
    const std::vector<std::int64_t> unlocks { 160, 250, 200, 300, 400, 200 };
    for (std::size_t i = 2; i < catalog.size(); ++i) {
        SCOPED_TRACE(catalog[i].id);
        EXPECT_EQ(catalog[i].coverName, catalog[i].id + "-cover");
        EXPECT_EQ(catalog[i].entryPoint, ArcadeGame::mini);
        EXPECT_EQ(catalog[i].unlockScore, unlocks[i - 2]);
        EXPECT_FALSE(catalog[i].title.empty());
        EXPECT_FALSE(catalog[i].tagline.empty());
        EXPECT_FALSE(catalog[i].instructions.empty());
    }
    EXPECT_EQ(catalog[3].tagline, "Find the gap. Hit the turbo.");
    // Built once: the same list on every use.
    EXPECT_EQ(&PimloxGame::catalog(), &catalog);
}

TEST(PimloxRecords, EnumerationsParseOnlyTheirExactNames)
{
    // Runs over the full list of games, so name() and the parser have to agree for each one in it.
    for (const ArcadeGame g : allArcadeGames)
        EXPECT_EQ(parseArcadeGame(name(g)), g);
    // Wrong case, a cut name, a trailing space and empty text are all refused: the match is exact,
    // with no trimming or case folding.
    for (const char* raw : { "Ducks", "DUCKS", "duck", "ducks ", "", "Mini" })
        EXPECT_FALSE(parseArcadeGame(raw).has_value()) << raw;

    EXPECT_EQ(PimloxPending::parseStage("selected"), PimloxPending::Stage::selected);
    EXPECT_EQ(PimloxPending::parseStage("playing"), PimloxPending::Stage::playing);
    EXPECT_FALSE(PimloxPending::parseStage("Playing").has_value());
    EXPECT_FALSE(PimloxPending::parseStage("finished").has_value());
}

TEST(PimloxRecords, UuidTextIsUpperCaseAndEitherCaseReads)
{
    const PimloxUuid id = uuid(kUuid);
    EXPECT_EQ(id.text(), kUuid);
    EXPECT_EQ(uuid("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), id);
    EXPECT_EQ(uuid("e621e1f8-c36c-495a-93fc-0c247a3e6e5f").text(), kUuid);
    // No dashes, one digit too few, one too many, a letter that is not hexadecimal, an underscore
    // in place of a dash, and braces around the text.
    for (const char* bad : { "", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5FA", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",
             "E621E1F8-C36C-495A-93FC_0C247A3E6E5F", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5}" })
        EXPECT_FALSE(PimloxUuid::parse(bad).has_value()) << bad;
}

TEST(PimloxRecords, Base64IsStrictAndRoundTripsEveryLength)
{
    EXPECT_EQ(base64::encode(bytesOf("")), "");
    EXPECT_EQ(base64::encode(bytesOf("f")), "Zg==");
    EXPECT_EQ(base64::encode(bytesOf("fo")), "Zm8=");
    EXPECT_EQ(base64::encode(bytesOf("foo")), "Zm9v");
    EXPECT_EQ(base64::encode(bytesOf("foobar")), "Zm9vYmFy");

    // Holds all 256 byte values, so the round trips below exercise high bytes as well as printable
    // ones.
    std::vector<std::uint8_t> all;
    for (int i = 0; i < 256; ++i)
        all.push_back(std::uint8_t(255 - i));
    // Takes the lengths 0 to 8, then 69, 130, 191 and 252. They cover all three remainders modulo
    // 3, and so no padding, one and two padding characters. The next step would be 313, so the
    // full 256 bytes are tested after the loop.
    for (std::size_t n = 0; n <= all.size(); n += (n < 8 ? 1 : 61)) {
        const std::vector<std::uint8_t> part(all.begin(), all.begin() + std::ptrdiff_t(n));
        EXPECT_EQ(base64::decode(base64::encode(part)), part) << n;
    }
    EXPECT_EQ(base64::decode(base64::encode(all)), all);

    // Missing padding, characters outside the alphabet, padding inside, whitespace, stray bits.
    for (const char* bad : { "Zg", "Zg=", "Zm8", "Z===", "====", "Zg==Zg==", "Zm-v", "Zm_v", "Zm9v\n", " Zm9v", "Zm 9v",
             "Zh==", "Zm9=", "Zm=v" })
        EXPECT_FALSE(base64::decode(bad).has_value()) << bad;
}

TEST(PimloxRecords, ProgressOmitsAnAbsentLastScoreAndReadsNullAsAbsent)
{
    const PimloxProgress none { true, 120, std::nullopt, false };
    EXPECT_FALSE(none.toJson().contains("lastScore"));
    EXPECT_EQ(PimloxProgress::fromJson(none.toJson()), none);
    const PimloxProgress some { true, 120, 80, true };
    EXPECT_EQ(PimloxProgress::fromJson(some.toJson()), some);
    // A last score of 0 is a real score and must not compare equal to having none.
    EXPECT_NE(none, (PimloxProgress { true, 120, 0, false }));

    nlohmann::json withNull = none.toJson();
    withNull["lastScore"] = nullptr;
    withNull["future"] = "ignored";
    EXPECT_EQ(PimloxProgress::fromJson(withNull), none);
}

TEST(PimloxRecords, RecordsWithMissingKeysOrWrongTypesFailWhole)
{
    const nlohmann::json progress
        = { { "hasPlayed", true }, { "bestScore", 5 }, { "lastScore", 5 }, { "isUnlocked", false } };
    ASSERT_TRUE(decodes<PimloxProgress>(progress));
    struct Case
    {
        const char* key;
        nlohmann::json value; // null means the key is removed
    };
    // Each case spoils one key of a record that was just shown to decode, so a refusal can be
    // blamed on that key. Removing lastScore is not among them because it is optional. The value
    // 9.3e18 is above the largest signed 64-bit integer, about 9.22e18, and must fail instead of
    // wrapping.
    const std::vector<Case> progressCases {
        { "hasPlayed", nullptr },
        { "bestScore", nullptr },
        { "isUnlocked", nullptr },
        { "hasPlayed", 1 },
        { "bestScore", 5.5 },
        { "bestScore", "5" },
        { "bestScore", true },
        { "lastScore", 2.5 },
        { "lastScore", "5" },
        { "isUnlocked", "true" },
        { "bestScore", 9.3e18 },
    };
    for (const Case& c : progressCases) {
        nlohmann::json j = progress;
        if (c.value.is_null())
            j.erase(c.key);
        else
            j[c.key] = c.value;
        EXPECT_FALSE(decodes<PimloxProgress>(j)) << j.dump();
    }
    // An array is valid JSON but has no keys to read, so it has to end in the same read error.
    EXPECT_FALSE(decodes<PimloxProgress>(nlohmann::json::array()));

    ASSERT_TRUE(decodes<PimloxPending>(pendingJson()));
    // The checkpoint has no removal case because it is optional, but when present it must be
    // strict base64. The last case is the valid text without its two padding characters.
    const std::vector<Case> pendingCases {
        { "id", nullptr },
        { "gameID", nullptr },
        { "stage", nullptr },
        { "id", 7 },
        { "id", "not-a-uuid" },
        { "gameID", 3 },
        { "stage", "Playing" },
        { "stage", "finished" },
        { "checkpoint", "eyJ" },
        { "checkpoint", "e=J2" },
        { "checkpoint", 12 },
        { "checkpoint", "eyJ2ZXJzaW9uIjoxfQ" },
    };
    for (const Case& c : pendingCases) {
        nlohmann::json j = pendingJson();
        if (c.value.is_null())
            j.erase(c.key);
        else
            j[c.key] = c.value;
        EXPECT_FALSE(decodes<PimloxPending>(j)) << j.dump();
    }

    ASSERT_TRUE(decodes<PimloxResult>(resultJson()));
    // Needs a name of its own: items() refers to the JSON object it is called on, and a temporary
    // would be gone before the loop body runs.
    const nlohmann::json complete = resultJson();
    for (const auto& [key, _] : complete.items()) {
        nlohmann::json j = resultJson();
        j.erase(key);
        EXPECT_FALSE(decodes<PimloxResult>(j)) << key;
    }
    nlohmann::json fractional = resultJson();
    fractional["score"] = 410.5;
    EXPECT_FALSE(decodes<PimloxResult>(fractional));
}

TEST(PimloxRecords, PendingCheckpointSurvivesAndDistinguishesRecords)
{
    PimloxPending p { uuid(kUuid), "ducks", PimloxPending::Stage::selected, std::nullopt };
    EXPECT_FALSE(p.toJson().contains("checkpoint"));
    EXPECT_EQ(p.toJson()["id"], kUuid);
    EXPECT_EQ(p.toJson()["stage"], "selected");
    EXPECT_EQ(PimloxPending::fromJson(p.toJson()), p);

    nlohmann::json nullCheckpoint = p.toJson();
    nullCheckpoint["checkpoint"] = nullptr;
    EXPECT_EQ(PimloxPending::fromJson(nullCheckpoint), p);

    PimloxPending withBytes = p;
    withBytes.stage = PimloxPending::Stage::playing;
    // Includes a zero byte, a quote, and 0xFF and 0x80, which are not valid UTF-8 here. They could
    // not be stored as a plain JSON string, so this relies on the base64 form.
    withBytes.checkpoint = std::vector<std::uint8_t> { 0, 1, 2, 0xFF, '{', '"', 0x80 };
    EXPECT_EQ(PimloxPending::fromJson(withBytes.toJson()), withBytes);
    PimloxPending otherBytes = withBytes;
    // Differs in the last byte alone, so equality has to compare the checkpoint's contents and not
    // just its presence or length.
    otherBytes.checkpoint = std::vector<std::uint8_t> { 0, 1, 2, 0xFF, '{', '"', 0x81 };
    EXPECT_NE(withBytes, otherBytes);
    PimloxPending emptyBytes = withBytes;
    emptyBytes.checkpoint = std::vector<std::uint8_t> {};
    EXPECT_NE(emptyBytes, p);
    EXPECT_EQ(PimloxPending::fromJson(emptyBytes.toJson()), emptyBytes);

    const PimloxResult r = PimloxResult::fromJson(resultJson());
    EXPECT_EQ(PimloxResult::fromJson(r.toJson()), r);
    PimloxResult notNew = r;
    // One changed flag must be enough to make two results unequal, or the round trip checks could
    // miss a lost field.
    notNew.newlyUnlocked = false;
    EXPECT_NE(r, notNew);
}

TEST(PimloxStoreDocument, ReadsWhatItWritesAndIgnoresUnknownKeys)
{
    PimloxStoreDocument doc;
    doc.legacyMigrated = true;
    doc.progress["ducks"] = PimloxProgress { true, 3200, std::nullopt, true };
    // The document keeps progress for a game the catalog does not list, so reading and saving
    // again does not drop it.
    doc.progress["not-in-catalog"] = PimloxProgress { false, 0, 4, false };
    doc.pending = PimloxPending { uuid(kUuid), "rally", PimloxPending::Stage::playing, bytesOf("{\"version\":1}") };
    doc.result = PimloxResult::fromJson(resultJson());
    // Both offsets are exact in binary, so the comparison after the round trip needs no tolerance.
    doc.mosaicX = -12.25;
    doc.mosaicY = 4096.5;
    const auto bytes = doc.encode();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(PimloxStoreDocument::decode(*bytes), doc);

    auto json = strictjson::parse(*bytes).value();
    EXPECT_EQ(json["version"], 1);
    json["somethingNew"] = { { "nested", true } };
    // Unknown keys are ignored inside a nested record too, not just at the top level.
    json["pending"]["extra"] = 1;
    EXPECT_EQ(PimloxStoreDocument::decode(bytesOf(json.dump())), doc);

    // One optional record is removed and the other set to null, and both must read as absent.
    json.erase("pending");
    json["result"] = nullptr;
    const auto bare = PimloxStoreDocument::decode(bytesOf(json.dump()));
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->pending);
    EXPECT_FALSE(bare->result);
}

TEST(PimloxStoreDocument, NonFiniteOffsetsNeitherWriteNorRead)
{
    PimloxStoreDocument doc;
    doc.mosaicY = std::numeric_limits<double>::quiet_NaN();
    // JSON has no way to write NaN or infinity, so encode() returns nothing instead of a document
    // that would not read back.
    EXPECT_FALSE(doc.encode());
    doc.mosaicY = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(doc.encode());

    // A number too large for a double would load as infinity and block every later write.
    const std::string huge = R"({"version":1,"legacyMigrated":true,"progress":{},"mosaicX":0,"mosaicY":1e400})";
    // The largest double is about 1.8e308, so 1e400 is out of range although its syntax is valid
    // JSON. The other keys are well formed, which leaves the offset as the reason for the refusal.
    EXPECT_FALSE(PimloxStoreDocument::decode(bytesOf(huge)));
}
