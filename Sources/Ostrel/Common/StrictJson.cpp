/*
 * Reads typed values out of parsed JSON strictly: a missing key, a wrong type or an integer out of
 * range throws ReadError. The read functions look up a member and pass it to the matching as
 * function, while the optional ones turn an absent or null member into nullopt but still throw on
 * a wrong type. Parsing reports malformed input as nullopt, and encoding does the same for a
 * non-finite number.
 */
#include "Common/StrictJson.h"

#include <cmath>
#include <limits>

namespace strictjson {

namespace {

// Being noreturn lets a function such as asInt64 end in this call without a return value.
[[noreturn]] void fail(const std::string& what)
{
    throw ReadError{what};
}

} // namespace

// The reference points into the object, so it is valid only while that object lives and keeps the
// member.
const nlohmann::json& member(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        fail("not an object");
    const auto found = object.find(key);
    if (found == object.end())
        fail(std::string("missing ") + key);
    return *found;
}

double asDouble(const nlohmann::json& value)
{
    // Integers pass too, so 3 reads as 3.0; one beyond 2^53 may be rounded.
    if (!value.is_number())
        fail("not a number");
    return value.get<double>();
}

std::int64_t asInt64(const nlohmann::json& value)
{
    // Every writer of these forms writes integers as JSON integers. A number with a fraction or an
    // exponent, or one past the 64-bit range (which the parser can only hold as a double), is no
    // integer: taking it would read -9223372036854775809 as -2^63.
    if (value.is_number_unsigned()) {
        // The parser stores non-negative integers as unsigned, so the upper limit is checked here;
        // 2^63 would otherwise turn into -2^63.
        const auto u = value.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            fail("integer out of range");
        return std::int64_t(u);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    fail("not an integer");
}

int asInt(const nlohmann::json& value)
{
    // Goes through 64 bits so that the narrowing can be checked: 2147483648 throws instead of
    // wrapping.
    const std::int64_t v = asInt64(value);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        fail("integer out of range");
    return int(v);
}

std::uint64_t asUInt64(const nlohmann::json& value)
{
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    // A signed value can still be non-negative when the JSON was built in code; -1 must throw, or
    // it would become 2^64 - 1.
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v < 0)
            fail("negative unsigned value");
        return std::uint64_t(v);
    }
    fail("not an unsigned integer");
}

bool asBool(const nlohmann::json& value)
{
    if (!value.is_boolean())
        fail("not a boolean");
    return value.get<bool>();
}

std::string asString(const nlohmann::json& value)
{
    if (!value.is_string())
        fail("not a string");
    return value.get<std::string>();
}

double readDouble(const nlohmann::json& object, const char* key) { return asDouble(member(object, key)); }
std::int64_t readInt64(const nlohmann::json& object, const char* key) { return asInt64(member(object, key)); }
int readInt(const nlohmann::json& object, const char* key) { return asInt(member(object, key)); }
std::uint64_t readUInt64(const nlohmann::json& object, const char* key) { return asUInt64(member(object, key)); }
bool readBool(const nlohmann::json& object, const char* key) { return asBool(member(object, key)); }
std::string readString(const nlohmann::json& object, const char* key) { return asString(member(object, key)); }

namespace {

const nlohmann::json* optionalMember(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        fail("not an object");
    const auto found = object.find(key);
    // An explicit null counts as absent, unlike in member(), which returns it for the type check
    // to reject.
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

} // namespace

std::optional<double> readOptionalDouble(const nlohmann::json& object, const char* key)
{
    const auto* v = optionalMember(object, key);
    return v ? std::optional<double>(asDouble(*v)) : std::nullopt;
}

std::optional<int> readOptionalInt(const nlohmann::json& object, const char* key)
{
    const auto* v = optionalMember(object, key);
    return v ? std::optional<int>(asInt(*v)) : std::nullopt;
}

std::optional<std::string> readOptionalString(const nlohmann::json& object, const char* key)
{
    const auto* v = optionalMember(object, key);
    return v ? std::optional<std::string>(asString(*v)) : std::nullopt;
}

std::optional<nlohmann::json> parse(const std::string& text)
{
    // The false turns exceptions off, so malformed text yields a discarded value; the valid text
    // "null" is not discarded and comes back as a JSON null.
    auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<nlohmann::json> parse(const std::vector<std::uint8_t>& bytes)
{
    auto value = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

bool allNumbersFinite(const nlohmann::json& value)
{
    if (value.is_number_float())
        return std::isfinite(value.get<double>());
    if (value.is_array() || value.is_object()) {
        // Iterating an object visits its member values, so nesting is checked to any depth; an
        // empty container passes.
        for (const auto& element : value)
            if (!allNumbersFinite(element))
                return false;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> encode(const nlohmann::json& value)
{
    // Checked first because dump() writes NaN and infinity as null, which would lose the number
    // without an error.
    if (!allNumbersFinite(value))
        return std::nullopt;
    const std::string text = value.dump();
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

} // namespace strictjson
