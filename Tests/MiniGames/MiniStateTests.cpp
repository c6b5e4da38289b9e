// Mini-game state: generator, spawning, awards, lookup, validity and the strict JSON form.
#include "MiniGames/MiniState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using nlohmann::json;

// Pins down the exact behaviour of the mini-game state, which must survive being saved and
// restored without the slightest change. The first group works on the state in memory: defaults,
// random sequence, ids, awards, lookup, validity and equality. The second sends states through
// JSON, as a value with toJson() and fromJson() and as bytes with encode() and decode(), and
// expects a damaged document to be refused whole instead of repaired. richState() is the common
// starting point of the equality and JSON tests, which change one thing in it at a time.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();

// Sets only the kind and the position; the other fields keep their defaults, so the id stays 0
// until spawn() or the test gives one.
MiniEntity entity(const std::string& kind, double x, double y)
{
    MiniEntity e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    return e;
}

// A state that uses every field with values that are awkward to carry through JSON.
MiniState richState()
{
    MiniState s;
    // Seventeen significant digits are enough to identify any double, so a writer that shortens
    // the number would break the round trip.
    s.elapsed = 12.345678901234567;
    s.duration = 90;
    s.score = 4200;
    s.lives = 1;
    s.finished = false;
    // The three bytes at the end are the UTF-8 form of one star character, so text outside ASCII
    // is carried through as well.
    s.message = "TOKEN +40 \xE2\x98\x85";
    s.messageUntil = 13.3;
    // The largest 64-bit value, 2^64 - 1, fits neither a signed integer nor a double exactly.
    s.rng = 18446744073709551615ULL;
    s.nextID = 9007199254740993; // beyond 2^53: must not pass through a double
    s.values["ballX"] = 0.1;
    // The smallest positive double; the next line holds the finite double furthest below zero.
    // Both ends of the range must come back unchanged.
    s.values["tiny"] = 5e-324;
    s.values["big"] = -1.7976931348623157e308;
    s.values["flag"] = 1;
    MiniEntity a = entity("alien", 1.0 / 3.0, 2.5);
    a.id = 3;
    a.vx = -7.25;
    a.vy = 1e-17;
    a.w = 12;
    a.h = 0;
    a.age = 0.016666666666666666;
    a.value = -3;
    a.hp = -5;
    s.entities.push_back(a);
    // The second entity keeps every default except its id, which covers an empty kind and the
    // largest id there is.
    MiniEntity b;
    b.id = int64Max;
    s.entities.push_back(b);
    return s;
}

} // namespace

TEST(MiniState, FreshValuesHaveTheDocumentedDefaults)
{
    const MiniState s;
    EXPECT_EQ(s.elapsed, 0);
    EXPECT_EQ(s.duration, 60);
    EXPECT_EQ(s.score, 0);
    EXPECT_EQ(s.lives, 3);
    EXPECT_FALSE(s.finished);
    EXPECT_TRUE(s.entities.empty());
    EXPECT_TRUE(s.values.empty());
    EXPECT_EQ(s.message, "");
    EXPECT_EQ(s.messageUntil, 0);
    EXPECT_EQ(s.rng, 1u);
    EXPECT_EQ(s.nextID, 1);

    const MiniEntity e;
    EXPECT_EQ(e.id, 0);
    EXPECT_EQ(e.kind, "");
    EXPECT_EQ(e.w, 8);
    EXPECT_EQ(e.h, 8);
    EXPECT_EQ(e.hp, 1);
    // The six fields that start at 0 are checked together through their sum.
    EXPECT_EQ(e.x + e.y + e.vx + e.vy + e.age + e.value, 0);
}

TEST(MiniState, GeneratorFollowsTheKnownSequenceAndIsStoredInTheState)
{
    MiniState s;
    const double first = s.nextRandom();
    // The returned number is the new generator state as a share of 2^64: 7806831264735756412 /
    // 2^64 is about 0.423209. A change to the constants or to the order of steps would make
    // restored runs play out differently.
    EXPECT_EQ(s.rng, 7806831264735756412ULL);
    EXPECT_NEAR(first, 0.423209, 1e-6);
    const double second = s.nextRandom();
    EXPECT_EQ(s.rng, 9396908728118811419ULL);
    EXPECT_NEAR(second, 0.509407, 1e-6);

    // A copy (as a restore makes) continues the same sequence.
    MiniState copy = s;
    for (int i = 0; i < 100; ++i) {
        const double u = s.nextRandom();
        ASSERT_EQ(u, copy.nextRandom());
        ASSERT_GE(u, 0.0);
        // The upper end is excluded, so a value scaled by n always stays below n for small whole
        // n.
        ASSERT_LT(u, 1.0);
    }
}

TEST(MiniState, SpawnGivesIncreasingIdsWhateverTheEntityCarried)
{
    MiniState s;
    s.nextID = 7;
    MiniEntity e = entity("brick", 4, 5);
    e.id = 99;
    s.spawn(e);
    s.spawn(entity("ball", 1, 1));
    ASSERT_EQ(s.entities.size(), 2u);
    // The counter wins over the 99 that the entity carried: the ids are 7 and 8, and the counter
    // is left at 9.
    EXPECT_EQ(s.entities[0].id, 7);
    EXPECT_EQ(s.entities[0].kind, "brick");
    EXPECT_EQ(s.entities[0].x, 4);
    EXPECT_EQ(s.entities[1].id, 8);
    EXPECT_EQ(s.nextID, 9);

    // A restored counter at the top of its range must not overflow.
    s.nextID = int64Max;
    s.spawn(entity("last", 0, 0));
    EXPECT_EQ(s.entities.back().id, int64Max);
    // The counter stays at the top instead of wrapping to a negative number, so from here on
    // further spawns would get the same id again.
    EXPECT_EQ(s.nextID, int64Max);
}

TEST(MiniState, AwardAddsPositivePointsAndShowsTheBannerForOneSecond)
{
    struct Case
    {
        std::int64_t points;
        std::string label;
        std::int64_t scoreAfter;
        std::string message;
    };
    // Each row starts from a score of 100. Points below zero leave the score alone, but the text
    // made for an empty label still shows them, hence "+-30"; a label that is given is shown as it
    // is.
    const Case cases[] = {
        { 25, "", 125, "+25" },
        { 0, "", 100, "+0" },
        { 40, "TOKEN +40", 140, "TOKEN +40" },
        { -30, "", 100, "+-30" },
        { -30, "OUCH", 100, "OUCH" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        MiniState s;
        s.score = 100;
        s.elapsed = 2.5;
        s.award(c.points, c.label);
        EXPECT_EQ(s.score, c.scoreAfter);
        EXPECT_EQ(s.message, c.message);
        // The banner lasts one second of game time from the award: 2.5 + 1 = 3.5.
        EXPECT_EQ(s.messageUntil, 3.5);
    }

    MiniState high;
    high.score = int64Max - 1;
    high.award(10, "");
    // Only 1 point fits below the maximum, so an award of 10 stops there instead of overflowing.
    EXPECT_EQ(high.score, int64Max);
}

TEST(MiniState, LookupReadsWithoutAddingTheKey)
{
    MiniState s;
    s.values["speed"] = 2.5;
    EXPECT_EQ(s["speed"], 2.5);
    EXPECT_EQ(s["missing"], 0);
    EXPECT_EQ(s.value("also-missing"), 0);
    // A lookup that added the missing key, as operator[] of a standard map does, would change the
    // state just by reading it and make it unequal to its saved copy.
    EXPECT_EQ(s.values.size(), 1u);
    EXPECT_EQ(s.values.count("missing"), 0u);
}

TEST(MiniState, ValidityFollowsItsRulesInOrder)
{
    struct Case
    {
        const char* name;
        std::function<void(MiniState&)> change;
        bool valid;
    };
    // Limits are tested on both sides: 600 is allowed and the next double above it is not, and
    // 2000 entities pass while 2001 fail. A NaN messageUntil counts as valid although encode()
    // refuses an infinite one further down, so isValid() alone does not promise that a state can
    // be written.
    const Case cases[] = {
        { "fresh", [](MiniState&) {}, true },
        { "negative zero elapsed", [](MiniState& s) { s.elapsed = -0.0; }, true },
        { "negative elapsed", [](MiniState& s) { s.elapsed = -0.1; }, false },
        { "NaN elapsed", [](MiniState& s) { s.elapsed = kNaN; }, false },
        { "infinite elapsed", [](MiniState& s) { s.elapsed = kInf; }, false },
        { "duration 600", [](MiniState& s) { s.duration = 600; }, true },
        { "duration above 600", [](MiniState& s) { s.duration = std::nextafter(600.0, 700.0); }, false },
        { "duration 0", [](MiniState& s) { s.duration = 0; }, false },
        { "NaN duration", [](MiniState& s) { s.duration = kNaN; }, false },
        { "score -1", [](MiniState& s) { s.score = -1; }, false },
        { "lives -1", [](MiniState& s) { s.lives = -1; }, false },
        { "lives 0", [](MiniState& s) { s.lives = 0; }, true },
        { "2000 entities", [](MiniState& s) { s.entities.resize(2000); }, true },
        { "2001 entities", [](MiniState& s) { s.entities.resize(2001); }, false },
        { "NaN value", [](MiniState& s) { s.values["x"] = kNaN; }, false },
        { "infinite value", [](MiniState& s) { s.values["x"] = -kInf; }, false },
        { "NaN messageUntil", [](MiniState& s) { s.messageUntil = kNaN; }, true },
        { "any rng, nextID, finished and message",
            [](MiniState& s) {
                s.rng = 0;
                s.nextID = -4;
                s.finished = true;
                s.message = "";
            },
            true },
        { "odd entity id, kind and hp",
            [](MiniState& s) {
                MiniEntity e;
                e.id = -1;
                e.kind = "";
                e.hp = -5;
                s.entities.push_back(e);
            },
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MiniState s;
        c.change(s);
        EXPECT_EQ(s.isValid(), c.valid);
    }

    // Every one of the eight numeric entity fields is checked.
    double MiniEntity::*const fields[] = { &MiniEntity::x, &MiniEntity::y, &MiniEntity::vx, &MiniEntity::vy,
        &MiniEntity::w, &MiniEntity::h, &MiniEntity::age, &MiniEntity::value };
    for (auto field : fields) {
        for (double bad : { kNaN, kInf, -kInf }) {
            MiniState s;
            // The bad number sits in the middle one of three entities, so a check that looks only
            // at the first or the last would be caught.
            s.entities.resize(3);
            s.entities[1].*field = bad;
            EXPECT_FALSE(s.isValid());
        }
    }
}

TEST(MiniState, EqualityIsFieldByFieldAndNaNMakesStatesUnequal)
{
    EXPECT_EQ(richState(), richState());
    MiniState a = richState();
    // The difference is 1e-10: equality is exact and allows no tolerance, because a restored run
    // must continue identically.
    a.values["ballX"] = 0.1000000001;
    EXPECT_NE(a, richState());
    MiniState b = richState();
    b.entities[1].hp = 2;
    EXPECT_NE(b, richState());
    MiniState c;
    c.values["n"] = kNaN;
    // NaN is unequal to itself, so a state that holds one is unequal even to itself.
    EXPECT_NE(c, c);
}

TEST(MiniStateJson, RoundTripIsExactIncludingLargeGeneratorStates)
{
    const MiniState original = richState();
    const auto bytes = original.encode();
    ASSERT_TRUE(bytes);
    const auto back = MiniState::decode(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, original);
    EXPECT_EQ(back->rng, 18446744073709551615ULL);
    EXPECT_EQ(back->nextID, 9007199254740993);

    // The generator is written as an exact integer, not a double.
    const std::string text(bytes->begin(), bytes->end());
    // The digits are looked up in the text because a double would have been written in a rounded
    // form, even if it then read back without an error.
    EXPECT_NE(text.find("18446744073709551615"), std::string::npos);

    // The values lie around the critical limits: 9007199254740993 is 2^53 + 1, the first whole
    // number a double cannot hold, and 9223372036854775808 is 2^63, one past the signed range.
    for (std::uint64_t rng : { 0ULL, 1ULL, 9007199254740993ULL, 9223372036854775808ULL }) {
        MiniState s;
        s.rng = rng;
        const auto read = MiniState::fromJson(s.toJson());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->rng, rng);
        // The sequence continues the same after the trip.
        EXPECT_EQ(MiniState(*read).nextRandom(), s.nextRandom());
    }
}

TEST(MiniStateJson, WritesEveryKeyWithItsJsonType)
{
    const json j = richState().toJson();
    for (const char* key : { "elapsed", "duration", "score", "lives", "finished", "entities", "values", "message",
             "messageUntil", "rng", "nextID" })
        EXPECT_TRUE(j.contains(key)) << key;
    // Together with the loop above, the count shows that exactly these eleven keys are written and
    // no others.
    EXPECT_EQ(j.size(), 11u);
    EXPECT_TRUE(j["score"].is_number_integer());
    // The JSON library keeps signed and unsigned integers apart; the generator must be unsigned to
    // hold values from 2^63 up.
    EXPECT_TRUE(j["rng"].is_number_unsigned());
    EXPECT_TRUE(j["finished"].is_boolean());
    EXPECT_TRUE(j["values"].is_object());
    ASSERT_TRUE(j["entities"].is_array());
    const json& e = j["entities"][0];
    EXPECT_EQ(e.size(), 11u);
    EXPECT_TRUE(e["id"].is_number_integer());
    EXPECT_TRUE(e["hp"].is_number_integer());
    EXPECT_TRUE(e["kind"].is_string());
}

TEST(MiniStateJson, DamagedDocumentsAreRejectedWhole)
{
    const json good = richState().toJson();
    // The undamaged document must be readable first, or the rejections below would prove nothing.
    ASSERT_TRUE(MiniState::fromJson(good));

    struct Case
    {
        std::string name;
        std::function<void(json&)> damage;
    };
    std::vector<Case> cases;
    for (const char* key : { "elapsed", "duration", "score", "lives", "finished", "entities", "values", "message",
             "messageUntil", "rng", "nextID" }) {
        // A missing or null member is refused and never filled in with its default, so a damaged
        // save cannot turn into a different but plausible run.
        cases.push_back({ std::string("missing ") + key, [key](json& j) { j.erase(key); } });
        cases.push_back({ std::string("null ") + key, [key](json& j) { j[key] = nullptr; } });
    }
    for (const char* key : { "id", "kind", "x", "y", "vx", "vy", "w", "h", "age", "value", "hp" }) {
        // The key is captured by value because the damage is done only after this loop has ended.
        cases.push_back({ std::string("entity missing ") + key, [key](json& j) { j["entities"][0].erase(key); } });
        cases.push_back({ std::string("entity null ") + key, [key](json& j) { j["entities"][0][key] = nullptr; } });
    }
    for (const char* key : { "score", "lives", "nextID" })
        cases.push_back({ std::string("fraction in ") + key, [key](json& j) { j[key] = 12.5; } });
    cases.push_back({ "fraction in entity id", [](json& j) { j["entities"][0]["id"] = 3.25; } });
    cases.push_back({ "fraction in entity hp", [](json& j) { j["entities"][0]["hp"] = 0.5; } });
    cases.push_back({ "negative rng", [](json& j) { j["rng"] = -1; } });
    // The parser reads a number beyond 2^64 - 1 as a double; it must not become a generator state.
    cases.push_back({ "rng 2^64", [](json& j) { j["rng"] = json::parse("18446744073709551616"); } });
    cases.push_back({ "rng with a fraction", [](json& j) { j["rng"] = 1.5; } });
    cases.push_back({ "rng as text", [](json& j) { j["rng"] = "1"; } });
    // The number is 2^63, one more than the signed maximum; a plain conversion would turn it into
    // a negative score.
    cases.push_back({ "score beyond 64 bits", [](json& j) { j["score"] = 9223372036854775808ULL; } });
    cases.push_back({ "score as boolean", [](json& j) { j["score"] = true; } });
    cases.push_back({ "elapsed as text", [](json& j) { j["elapsed"] = "1.5"; } });
    cases.push_back({ "elapsed as boolean", [](json& j) { j["elapsed"] = false; } });
    cases.push_back({ "finished as number", [](json& j) { j["finished"] = 0; } });
    cases.push_back({ "message as number", [](json& j) { j["message"] = 5; } });
    cases.push_back({ "entities as object", [](json& j) { j["entities"] = json::object(); } });
    cases.push_back({ "entity not an object", [](json& j) { j["entities"].push_back(4); } });
    cases.push_back({ "entity kind as number", [](json& j) { j["entities"][0]["kind"] = 1; } });
    cases.push_back({ "entity x as text", [](json& j) { j["entities"][0]["x"] = "0"; } });
    cases.push_back({ "values as array", [](json& j) { j["values"] = json::array({ 1, 2 }); } });
    cases.push_back({ "value as text", [](json& j) { j["values"]["ballX"] = "0.1"; } });
    cases.push_back({ "value null", [](json& j) { j["values"]["ballX"] = nullptr; } });
    cases.push_back({ "value as boolean", [](json& j) { j["values"]["flag"] = true; } });
    cases.push_back({ "state as array", [](json& j) { j = json::array(); } });
    cases.push_back({ "state null", [](json& j) { j = nullptr; } });

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its own copy, so the damage does not add up from one case to the next.
        json damaged = good;
        c.damage(damaged);
        EXPECT_FALSE(MiniState::fromJson(damaged));
        // The same damage is also sent through text, since decode() has its own way in from bytes.
        // The 2^64 case is written as a double here and must still be refused when it is parsed
        // again.
        const std::string text = damaged.dump();
        EXPECT_FALSE(MiniState::decode(std::vector<std::uint8_t>(text.begin(), text.end())));
    }
}

TEST(MiniStateJson, UnknownMembersAreIgnoredAndOrderCarriesNoMeaning)
{
    json j = richState().toJson();
    j["extra"] = nullptr;
    j["version"] = "anything";
    j["entities"][0]["colour"] = json::array({ 1, 2, 3 });
    const auto read = MiniState::fromJson(j);
    ASSERT_TRUE(read);
    // Unknown members are dropped on reading and leave no trace, not even in the entity that
    // carried one.
    EXPECT_EQ(*read, richState());

    const std::string reordered = R"({"nextID":2,"rng":5,"messageUntil":0,"message":"","values":{},
        "entities":[{"hp":1,"value":0,"age":0,"h":8,"w":8,"vy":0,"vx":0,"y":0,"x":0,"kind":"ball","id":1}],
        "finished":false,"lives":3,"score":0,"duration":60,"elapsed":0})";
    const auto fromText = MiniState::decode(std::vector<std::uint8_t>(reordered.begin(), reordered.end()));
    ASSERT_TRUE(fromText);
    EXPECT_EQ(fromText->rng, 5u);
    ASSERT_EQ(fromText->entities.size(), 1u);
    EXPECT_EQ(fromText->entities[0].kind, "ball");
}

TEST(MiniStateJson, WritingFailsOnNumbersJsonCannotHold)
{
    MiniState a;
    a.messageUntil = kInf;
    // The JSON library would write a number that is not finite as null, which reading refuses;
    // failing here avoids a save that could never be loaded.
    EXPECT_FALSE(a.encode());
    MiniState b;
    b.entities.resize(1);
    b.entities[0].vx = kNaN;
    EXPECT_FALSE(b.encode());
    MiniState c;
    c.values["v"] = -kInf;
    EXPECT_FALSE(c.encode());
    // A text that is not UTF-8 fails the write instead of throwing.
    MiniState d;
    d.message = "\xFF\xFE";
    // These two bytes can never occur in UTF-8, and by default the JSON library throws on such
    // text while writing it.
    EXPECT_FALSE(d.encode());

    // No bytes at all are not a document, and the cut-off text below fails in the same quiet way,
    // with an empty result.
    EXPECT_FALSE(MiniState::decode({}));
    const std::string notJson = "{\"elapsed\":";
    EXPECT_FALSE(MiniState::decode(std::vector<std::uint8_t>(notJson.begin(), notJson.end())));
}

TEST(MiniInputJson, ReadsAndWritesXAndY)
{
    // The y lies above 1 on purpose, so an input outside the field is neither clamped nor refused.
    // Both numbers are exact in binary.
    const MiniInput input { 0.25, 1.03125 };
    const auto back = MiniInput::fromJson(input.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, input);
    EXPECT_FALSE(MiniInput::fromJson(json { { "x", 0.5 } }));
    EXPECT_FALSE(MiniInput::fromJson(json { { "x", 0.5 }, { "y", nullptr } }));
    // The default input is the middle of the field.
    EXPECT_EQ(MiniInput {}, (MiniInput { 0.5, 0.5 }));
}
