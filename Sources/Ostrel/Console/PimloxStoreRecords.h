// The console's plain records: progress, the drawn game and results (the catalog entry is in Common/PimloxGame.h).
#pragma once

#include "Common/PimloxGame.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A 128-bit identifier of one draw, written in the 36-character upper-case text form.
struct PimloxUuid
{
    std::array<std::uint8_t, 16> bytes {};

    [[nodiscard]] std::string text() const;
    // The 8-4-4-4-12 hexadecimal form with hyphens; either letter case reads, since both name the
    // same identifier, and the identifier is always written back in upper case.
    [[nodiscard]] static std::optional<PimloxUuid> parse(std::string_view text);
    bool operator==(const PimloxUuid&) const = default;
};

// Standard Base64 with padding; decoding rejects any other character, missing padding and
// stray bits, so damaged checkpoint text fails instead of turning into different bytes.
namespace base64 {
[[nodiscard]] std::string encode(const std::vector<std::uint8_t>& bytes);
[[nodiscard]] std::optional<std::vector<std::uint8_t>> decode(std::string_view text);
} // namespace base64

// What the console knows of one game.
struct PimloxProgress
{
    bool hasPlayed = false;
    std::int64_t bestScore = 0;
    std::optional<std::int64_t> lastScore;
    bool isUnlocked = false;

    [[nodiscard]] nlohmann::json toJson() const;
    // Throws strictjson::ReadError when a required key is missing or a value has the wrong type.
    [[nodiscard]] static PimloxProgress fromJson(const nlohmann::json& json);
    bool operator==(const PimloxProgress&) const = default;
};

// The drawn game that the player must finish before drawing again.
struct PimloxPending
{
    enum class Stage { selected, playing };

    PimloxUuid id;
    std::string gameID;
    Stage stage = Stage::selected;
    std::optional<std::vector<std::uint8_t>> checkpoint;

    [[nodiscard]] static std::string_view name(Stage stage);
    [[nodiscard]] static std::optional<Stage> parseStage(std::string_view raw);

    [[nodiscard]] nlohmann::json toJson() const;
    // Throws strictjson::ReadError on a missing key, a wrong type, an unknown stage, an identifier
    // that is not a UUID or a checkpoint that is not valid Base64.
    [[nodiscard]] static PimloxPending fromJson(const nlohmann::json& json);
    bool operator==(const PimloxPending&) const = default;
};

// The outcome of a finished run, shown until dismissed.
struct PimloxResult
{
    PimloxUuid id;
    std::string gameID;
    std::int64_t score = 0;
    std::int64_t bestScore = 0;
    std::int64_t unlockScore = 0;
    bool newlyUnlocked = false;
    bool isUnlocked = false;

    [[nodiscard]] nlohmann::json toJson() const;
    // Throws strictjson::ReadError when a key is missing or a value has the wrong type.
    [[nodiscard]] static PimloxResult fromJson(const nlohmann::json& json);
    bool operator==(const PimloxResult&) const = default;
};
