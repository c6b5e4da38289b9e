// The shared generator, NaN-safe clamp, saturating conversions and the strict JSON readers.
#include "Common/GameRandom.h"
#include "Common/RulesMath.h"
#include "Common/StrictJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

// Pins down the shared helpers at the edges where mistakes would be silent: wrap-around in the
// generator, NaN and overflow in the numeric conversions, and type or range mismatches in JSON.
// The generator and maths checks compare plain calls with fixed values. The JSON checks parse a
// small text, then hand the document to typed readers, which return the exact value, give an empty
// optional or throw ReadError. Encoding and parsing report failure through an empty optional
// instead.
TEST(GameRandom, FollowsTheMmixRecurrenceAndTakesTheTop53Bits)
{
    std::uint64_t state = 0;
    const double u = GameRandom::next(state);
    EXPECT_EQ(state, 1442695040888963407ULL);
    // Dropping the low 11 of 64 bits leaves 53, and dividing by 2^53 (9007199254740992) maps them
    // into [0, 1). Each such integer fits a double exactly, so exact equality is fair here.
    EXPECT_EQ(u, double(1442695040888963407ULL >> 11) / 9007199254740992.0);

    std::uint64_t wrapping = ~0ULL;
    GameRandom::next(wrapping);
    // Unsigned arithmetic wraps modulo 2^64, so the expected value uses the same wrap. Starting
    // from all ones, the product alone already overflows.
    EXPECT_EQ(wrapping, (~0ULL) * 6364136223846793005ULL + 1442695040888963407ULL);

    std::uint64_t s = 2711736517ULL;
    for (int i = 0; i < 10000; ++i) {
        const double v = GameRandom::next(s);
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
    }
    // 0.999999 * 3 is 2.999997, which must truncate to the last index, 2, and never reach 3.
    EXPECT_EQ(GameRandom::choice(0.999999, 3), 2);
    EXPECT_EQ(GameRandom::choice(0.0, 3), 0);
}

TEST(RulesMath, ClampKeepsNanOutAndConversionsSaturate)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Without a fourth argument NaN becomes the lower bound; the next call shows that a fourth
    // argument replaces that result.
    EXPECT_EQ(rules::clamp(nan, -1, 1), -1);
    EXPECT_EQ(rules::clamp(nan, -1, 1, 0), 0);
    EXPECT_EQ(rules::clamp(2, -1, 1), 1);
    EXPECT_EQ(rules::clamp(-2, -1, 1), -1);
    EXPECT_EQ(rules::toInt(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(rules::toInt(-1e300), std::numeric_limits<int>::min());
    EXPECT_EQ(rules::toInt(nan), 0);
    EXPECT_EQ(rules::toInt(-2.7), -2);
    EXPECT_EQ(rules::toInt64(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(rules::addSaturating(std::numeric_limits<int>::max(), 5), std::numeric_limits<int>::max());
    // The built-in % would give -1 here, which is no use as an index; the helper shifts it into 0
    // to 2.
    EXPECT_EQ(rules::positiveModulo(-1, 3), 2);
    EXPECT_EQ(rules::positiveModulo(7, 3), 1);
}

TEST(StrictJson, ReadersRefuseWrongTypesAndFractions)
{
    const auto doc = *strictjson::parse(
        std::string(R"({"i": 3, "f": 3.5, "neg": -1, "big": 18446744073709551615, "b": true, "s": "x", "n": null})"));
    EXPECT_EQ(strictjson::readInt(doc, "i"), 3);
    EXPECT_EQ(strictjson::readUInt64(doc, "big"), 18446744073709551615ULL);
    // Widening an integer to a double is allowed. The reverse is not: 3.5 read as an int is among
    // the failing pairs below.
    EXPECT_EQ(strictjson::readDouble(doc, "i"), 3.0);
    EXPECT_FALSE(strictjson::readOptionalInt(doc, "n").has_value());
    EXPECT_FALSE(strictjson::readOptionalInt(doc, "absent").has_value());

    const char* failing[][2] = {{"f", "int"}, {"b", "int"}, {"neg", "uint"}, {"s", "double"},
                                {"i", "bool"}, {"absent", "int"}, {"big", "int"}, {"i", "string"}};
    for (const auto& [key, kind] : failing) {
        SCOPED_TRACE(std::string(key) + " as " + kind);
        // Copied into a std::string so that == compares the characters and not two pointers.
        const std::string k = kind;
        EXPECT_THROW(
            {
                if (k == "int")
                    (void)strictjson::readInt(doc, key);
                else if (k == "uint")
                    (void)strictjson::readUInt64(doc, key);
                else if (k == "double")
                    (void)strictjson::readDouble(doc, key);
                else if (k == "bool")
                    (void)strictjson::readBool(doc, key);
                else
                    (void)strictjson::readString(doc, key);
            },
            strictjson::ReadError);
    }
}

TEST(StrictJson, SignedAndUnsignedIntegersFollowOneRuleAtTheirRangeEdges)
{
    struct Case
    {
        const char* text;
        std::optional<std::int64_t> asSigned;
        std::optional<std::uint64_t> asUnsigned;
    };
    // An empty optional in the table means that the reader must throw, which keeps a refusal
    // distinct from an expected value of 0.
    const std::optional<std::int64_t> noSigned;
    const std::optional<std::uint64_t> noUnsigned;
    const Case cases[] = {
        { "0", 0, 0u },
        { "-0", 0, 0u },
        { "9223372036854775807", std::numeric_limits<std::int64_t>::max(), 9223372036854775807u },
        { "-9223372036854775808", std::numeric_limits<std::int64_t>::min(), noUnsigned },
        { "9223372036854775808", noSigned, 9223372036854775808u },
        { "18446744073709551615", noSigned, std::numeric_limits<std::uint64_t>::max() },
        // Past the 64-bit range the parser keeps only a double: not an integer for either.
        { "-9223372036854775809", noSigned, noUnsigned },
        { "18446744073709551616", noSigned, noUnsigned },
        { "-1e30", noSigned, noUnsigned },
        // Whole numbers written as floats are refused alike.
        { "3.0", noSigned, noUnsigned },
        { "-4.0", noSigned, noUnsigned },
        { "3e0", noSigned, noUnsigned },
        { "1E2", noSigned, noUnsigned },
        { "0.0", noSigned, noUnsigned },
        { "-1", -1, noUnsigned },
        { "false", noSigned, noUnsigned },
        { "\"7\"", noSigned, noUnsigned },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto doc = strictjson::parse(std::string("{\"v\": ") + c.text + "}");
        // Every text is valid JSON, so a refusal further down comes from the reader and not from
        // the parser.
        ASSERT_TRUE(doc.has_value());
        // Tests whether a value is present, not whether it is nonzero: the rows for 0 and -0 take
        // the equality branch.
        if (c.asSigned)
            EXPECT_EQ(strictjson::readInt64(*doc, "v"), *c.asSigned);
        else
            EXPECT_THROW((void)strictjson::readInt64(*doc, "v"), strictjson::ReadError);
        if (c.asUnsigned)
            EXPECT_EQ(strictjson::readUInt64(*doc, "v"), *c.asUnsigned);
        else
            EXPECT_THROW((void)strictjson::readUInt64(*doc, "v"), strictjson::ReadError);
        // The narrower readers and the optional form refuse what the 64-bit one refuses.
        if (!c.asSigned) {
            EXPECT_THROW((void)strictjson::readInt(*doc, "v"), strictjson::ReadError);
            EXPECT_THROW((void)strictjson::readOptionalInt(*doc, "v"), strictjson::ReadError);
        }
    }
    // 2^31 and -2^31 - 1 lie one step outside a 32-bit int but well inside 64 bits, so only the
    // narrowing check can refuse them.
    const auto wide = *strictjson::parse(std::string(R"({"v": 2147483648, "w": -2147483649})"));
    EXPECT_THROW((void)strictjson::readInt(wide, "v"), strictjson::ReadError);
    EXPECT_THROW((void)strictjson::readInt(wide, "w"), strictjson::ReadError);
}

TEST(StrictJson, EncodeRefusesNonFiniteNumbersInsteadOfWritingNull)
{
    nlohmann::json ok = {{"x", 1.5}, {"list", {1, 2}}};
    EXPECT_TRUE(strictjson::encode(ok).has_value());
    // The NaN sits one object down, so a check of the top-level values alone would miss it.
    nlohmann::json bad = {{"x", 1.5}, {"deep", {{"y", std::nan("")}}}};
    EXPECT_FALSE(strictjson::encode(bad).has_value());
    nlohmann::json inf = {std::numeric_limits<double>::infinity()};
    EXPECT_FALSE(strictjson::encode(inf).has_value());
    EXPECT_FALSE(strictjson::parse(std::string("{not json")).has_value());
}
