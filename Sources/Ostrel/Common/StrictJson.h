// Strict readers and a safe writer for the JSON forms of saved games and the console document.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace strictjson {

// Thrown by the readers below when a member is missing or has the wrong type; a reader
// catches it at its top and reports the whole read as failed.
struct ReadError {
    std::string what;
};

// Required members. Integers, signed and unsigned alike, must be JSON integers within their
// type's range: no fractions, no exponents (3.0 and 3e0 fail as 3.5 does), no booleans;
// unsigned values must be non-negative. Doubles accept any JSON number.
const nlohmann::json& member(const nlohmann::json& object, const char* key);
double readDouble(const nlohmann::json& object, const char* key);
std::int64_t readInt64(const nlohmann::json& object, const char* key);
int readInt(const nlohmann::json& object, const char* key);
std::uint64_t readUInt64(const nlohmann::json& object, const char* key);
bool readBool(const nlohmann::json& object, const char* key);
std::string readString(const nlohmann::json& object, const char* key);

// Value forms, for elements of arrays.
double asDouble(const nlohmann::json& value);
std::int64_t asInt64(const nlohmann::json& value);
int asInt(const nlohmann::json& value);
std::uint64_t asUInt64(const nlohmann::json& value);
bool asBool(const nlohmann::json& value);
std::string asString(const nlohmann::json& value);

// Optional members: absent or null reads as nullopt, a present value must have the type.
std::optional<double> readOptionalDouble(const nlohmann::json& object, const char* key);
std::optional<int> readOptionalInt(const nlohmann::json& object, const char* key);
std::optional<std::string> readOptionalString(const nlohmann::json& object, const char* key);

// Parses bytes into a JSON value, nullopt when they are not JSON.
std::optional<nlohmann::json> parse(const std::vector<std::uint8_t>& bytes);
std::optional<nlohmann::json> parse(const std::string& text);

// True when every number in the value is finite; a write must fail rather than turn
// NaN or infinity into null.
bool allNumbersFinite(const nlohmann::json& value);

// Serializes compactly; nullopt when any number is not finite.
std::optional<std::vector<std::uint8_t>> encode(const nlohmann::json& value);

} // namespace strictjson
