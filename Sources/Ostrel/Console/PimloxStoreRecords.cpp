// JSON forms and text forms of the console's records.
#include "Console/PimloxStoreRecords.h"

#include "Common/StrictJson.h"

namespace {

using strictjson::ReadError;

// Gives identifiers, checkpoints and the console's records their text and JSON forms, and reads
// them back. Bytes travel as text, identifiers in hexadecimal and checkpoints in Base64, because
// JSON has no byte type. The text parsers report bad input as nullopt, and the record readers turn
// that into a ReadError. The digit helpers return -1 for a foreign character, so callers test the
// sign before they combine bits.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// The key goes into the error message, so a failed read names the field that was at fault.
PimloxUuid readUuid(const nlohmann::json& object, const char* key)
{
    const std::string text = strictjson::readString(object, key);
    const auto uuid = PimloxUuid::parse(text);
    if (!uuid)
        throw ReadError { std::string(key) + " is not a UUID" };
    return *uuid;
}

} // namespace

std::string PimloxUuid::text() const
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A hyphen goes before bytes 4, 6, 8 and 10; at two digits a byte this gives groups of 8,
        // 4, 4, 4 and 12 characters.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.push_back('-');
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0x0F]);
    }
    return out;
}

std::optional<PimloxUuid> PimloxUuid::parse(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    PimloxUuid uuid;
    std::size_t byte = 0;
    // The step is taken in the body: one character for a hyphen, two for a byte. Each group has an
    // even number of digits, so a pair never straddles a hyphen, and with the length fixed at 36
    // the last pair starts at 34, which keeps i + 1 in range. The 32 digits left fill exactly 16
    // bytes.
    for (std::size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        uuid.bytes[byte++] = std::uint8_t(high << 4 | low);
        i += 2;
    }
    return uuid;
}

namespace base64 {

std::string encode(const std::vector<std::uint8_t>& bytes)
{
    std::string out;
    // Rounds up to whole groups of four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes become one 24-bit number, cut into four 6-bit indices from the top. Bytes
        // 77, 97, 110 give 19, 22, 5, 46, which is "TWFu".
        const std::uint32_t n = std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        out.push_back(base64Alphabet[n >> 18 & 63]);
        out.push_back(base64Alphabet[n >> 12 & 63]);
        out.push_back(base64Alphabet[n >> 6 & 63]);
        out.push_back(base64Alphabet[n & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    // One leftover byte fills two characters, the second ending in four zero bits: byte 77 gives
    // "TQ==". Two leftover bytes fill three characters, the third ending in two zero bits.
    if (rest == 1) {
        const std::uint32_t n = std::uint32_t(bytes[i]) << 16;
        out.push_back(base64Alphabet[n >> 18 & 63]);
        out.push_back(base64Alphabet[n >> 12 & 63]);
        out += "==";
    } else if (rest == 2) {
        const std::uint32_t n = std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8;
        out.push_back(base64Alphabet[n >> 18 & 63]);
        out.push_back(base64Alphabet[n >> 12 & 63]);
        out.push_back(base64Alphabet[n >> 6 & 63]);
        out.push_back('=');
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> decode(std::string_view text)
{
    // Empty text passes this test and decodes to no bytes, which mirrors what encode writes for an
    // empty vector.
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    // Only the last two characters can count as padding. An equals sign anywhere else reaches
    // base64Value and is rejected there.
    if (!text.empty() && text.back() == '=')
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const std::size_t padded = last ? padding : 0;
        std::uint32_t n = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            int v = 0;
            // Padded places add six zero bits, so n has 24 bits for every group and the shifts
            // below need no special case.
            if (k < 4 - padded) {
                v = base64Value(text[i + k]);
                if (v < 0)
                    return std::nullopt;
            }
            n = n << 6 | std::uint32_t(v);
        }
        // The narrowing cast keeps the low eight bits of each shift. "TQ==" gives n = 0x4D0000 and
        // the single byte 0x4D, while "TR==" gives 0x4D1000 and fails the check below.
        out.push_back(std::uint8_t(n >> 16));
        if (padded < 2)
            out.push_back(std::uint8_t(n >> 8));
        if (padded < 1)
            out.push_back(std::uint8_t(n));
        // The bits under the padding must be zero, or two texts would name the same bytes.
        if ((padded == 1 && (n & 0xFF) != 0) || (padded == 2 && (n & 0xFFFF) != 0))
            return std::nullopt;
    }
    return out;
}

} // namespace base64

nlohmann::json PimloxProgress::toJson() const
{
    nlohmann::json json = { { "hasPlayed", hasPlayed }, { "bestScore", bestScore }, { "isUnlocked", isUnlocked } };
    // The key is left out when there is no last score, so that "none" stays distinct from a score
    // of 0.
    if (lastScore)
        json["lastScore"] = *lastScore;
    return json;
}

PimloxProgress PimloxProgress::fromJson(const nlohmann::json& json)
{
    PimloxProgress p;
    p.hasPlayed = strictjson::readBool(json, "hasPlayed");
    p.bestScore = strictjson::readInt64(json, "bestScore");
    const auto last = json.find("lastScore");
    if (last != json.end() && !last->is_null())
        p.lastScore = strictjson::asInt64(*last);
    p.isUnlocked = strictjson::readBool(json, "isUnlocked");
    return p;
}

std::string_view PimloxPending::name(Stage stage)
{
    return stage == Stage::playing ? "playing" : "selected";
}

std::optional<PimloxPending::Stage> PimloxPending::parseStage(std::string_view raw)
{
    // The match is exact, including case. These words must stay in step with name(), since a stage
    // that is not recognised makes the whole saved document unreadable.
    if (raw == "selected")
        return Stage::selected;
    if (raw == "playing")
        return Stage::playing;
    return std::nullopt;
}

nlohmann::json PimloxPending::toJson() const
{
    nlohmann::json json = { { "id", id.text() }, { "gameID", gameID }, { "stage", std::string(name(stage)) } };
    // Tests for presence, not for content: an empty checkpoint is written as "" and comes back as
    // present but empty, while no checkpoint writes no key.
    if (checkpoint)
        json["checkpoint"] = base64::encode(*checkpoint);
    return json;
}

PimloxPending PimloxPending::fromJson(const nlohmann::json& json)
{
    PimloxPending p;
    p.id = readUuid(json, "id");
    p.gameID = strictjson::readString(json, "gameID");
    const auto stage = parseStage(strictjson::readString(json, "stage"));
    if (!stage)
        throw ReadError { "unknown stage" };
    p.stage = *stage;
    const auto checkpoint = json.find("checkpoint");
    if (checkpoint != json.end() && !checkpoint->is_null()) {
        auto bytes = base64::decode(strictjson::asString(*checkpoint));
        if (!bytes)
            throw ReadError { "checkpoint is not Base64" };
        p.checkpoint = std::move(*bytes);
    }
    return p;
}

nlohmann::json PimloxResult::toJson() const
{
    // Every key is written each time, and fromJson requires them all, so a key added here and
    // there would make older saved results fail to read.
    return { { "id", id.text() }, { "gameID", gameID }, { "score", score }, { "bestScore", bestScore },
        { "unlockScore", unlockScore }, { "newlyUnlocked", newlyUnlocked }, { "isUnlocked", isUnlocked } };
}

PimloxResult PimloxResult::fromJson(const nlohmann::json& json)
{
    PimloxResult r;
    r.id = readUuid(json, "id");
    r.gameID = strictjson::readString(json, "gameID");
    r.score = strictjson::readInt64(json, "score");
    r.bestScore = strictjson::readInt64(json, "bestScore");
    r.unlockScore = strictjson::readInt64(json, "unlockScore");
    r.newlyUnlocked = strictjson::readBool(json, "newlyUnlocked");
    r.isUnlocked = strictjson::readBool(json, "isUnlocked");
    return r;
}
