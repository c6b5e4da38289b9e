// Mini-game state operations, validity and the strict JSON form.
#include "MiniGames/MiniState.h"

#include "Common/GameRandom.h"
#include "Common/RulesMath.h"
#include "Common/StrictJson.h"

#include <cmath>

namespace {

using nlohmann::json;

// Turns a throwing reader into an all-or-nothing result: the readers below throw at the first
// member that fails, and the half-filled object is dropped here, so callers get a complete T or
// nullopt. Only the two JSON exception types are caught; others, such as a failed allocation, pass
// through.
template <typename T, typename Read> std::optional<T> readWhole(const json& value, Read read)
{
    try {
        return read(value);
    } catch (const strictjson::ReadError&) {
        return std::nullopt;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

MiniInput readInput(const json& j)
{
    return MiniInput { strictjson::readDouble(j, "x"), strictjson::readDouble(j, "y") };
}

// Also runs for each element inside readState, where a throw from one bad entity rejects the whole
// state instead of skipping that entity.
MiniEntity readEntity(const json& j)
{
    MiniEntity e;
    e.id = strictjson::readInt64(j, "id");
    e.kind = strictjson::readString(j, "kind");
    e.x = strictjson::readDouble(j, "x");
    e.y = strictjson::readDouble(j, "y");
    e.vx = strictjson::readDouble(j, "vx");
    e.vy = strictjson::readDouble(j, "vy");
    e.w = strictjson::readDouble(j, "w");
    e.h = strictjson::readDouble(j, "h");
    e.age = strictjson::readDouble(j, "age");
    e.value = strictjson::readDouble(j, "value");
    e.hp = strictjson::readInt64(j, "hp");
    return e;
}

// Checks form only, not ranges: isValid is not called, so a state with a negative score or too
// many entities can still be returned. The keys must match those in MiniState::toJson.
MiniState readState(const json& j)
{
    MiniState s;
    s.elapsed = strictjson::readDouble(j, "elapsed");
    s.duration = strictjson::readDouble(j, "duration");
    s.score = strictjson::readInt64(j, "score");
    s.lives = strictjson::readInt64(j, "lives");
    s.finished = strictjson::readBool(j, "finished");

    const json& entities = strictjson::member(j, "entities");
    if (!entities.is_array())
        throw strictjson::ReadError { "entities is not an array" };
    s.entities.reserve(entities.size());
    for (const json& element : entities)
        s.entities.push_back(readEntity(element));

    const json& values = strictjson::member(j, "values");
    if (!values.is_object())
        throw strictjson::ReadError { "values is not an object" };
    for (const auto& [key, number] : values.items())
        s.values.emplace(key, strictjson::asDouble(number));

    s.message = strictjson::readString(j, "message");
    s.messageUntil = strictjson::readDouble(j, "messageUntil");
    s.rng = strictjson::readUInt64(j, "rng");
    s.nextID = strictjson::readInt64(j, "nextID");
    return s;
}

} // namespace

json MiniInput::toJson() const
{
    return json { { "x", x }, { "y", y } };
}

std::optional<MiniInput> MiniInput::fromJson(const json& j)
{
    return readWhole<MiniInput>(j, readInput);
}

json MiniEntity::toJson() const
{
    return json { { "id", id }, { "kind", kind }, { "x", x }, { "y", y }, { "vx", vx }, { "vy", vy }, { "w", w },
        { "h", h }, { "age", age }, { "value", value }, { "hp", hp } };
}

std::optional<MiniEntity> MiniEntity::fromJson(const json& j)
{
    return readWhole<MiniEntity>(j, readEntity);
}

double MiniState::nextRandom()
{
    // The draw works from rng, which is written and read back with the rest of the state.
    return GameRandom::next(rng);
}

void MiniState::spawn(MiniEntity entity)
{
    // Overwrites whatever id the caller set, so ids follow spawn order: with nextID at 7 the
    // entity gets 7 and the next one 8.
    entity.id = nextID;
    entities.push_back(std::move(entity));
    // A restored nextID may sit at the top of its range; saturate rather than overflow.
    nextID = rules::addSaturating(nextID, std::int64_t(1));
}

void MiniState::award(std::int64_t points, const std::string& label)
{
    // Zero or negative points leave the score alone, so an award cannot push it below the zero
    // that isValid requires; the banner is still replaced.
    if (points > 0)
        score = rules::addSaturating(score, points);
    message = label.empty() ? "+" + std::to_string(points) : label;
    // Measured on the state's own elapsed time: an award at 12.5 sets 13.5.
    messageUntil = elapsed + 1.0;
}

double MiniState::value(std::string_view key) const
{
    // A missing key reads as 0.0 and is not inserted, so callers cannot tell it from a stored
    // zero.
    const auto found = values.find(key);
    return found == values.end() ? 0.0 : found->second;
}

bool MiniState::isValid() const
{
    // The finite test is needed beside the comparison: NaN < 0 is false, so NaN would otherwise
    // pass.
    if (!std::isfinite(elapsed) || elapsed < 0)
        return false;
    if (!std::isfinite(duration) || duration <= 0 || duration > maxDuration)
        return false;
    if (score < 0 || lives < 0)
        return false;
    // Comes before the entity loop, so an oversized list is refused without being walked.
    if (entities.size() > maxEntities)
        return false;
    for (const auto& [key, number] : values)
        if (!std::isfinite(number))
            return false;
    for (const MiniEntity& e : entities) {
        if (!rules::allFinite({ e.x, e.y, e.vx, e.vy, e.w, e.h, e.age, e.value }))
            return false;
        // Every game keeps its objects in playfield units, on the playfield or just off it; one far beyond
        // (a wall a million units tall) is damaged data that no frame could draw or play in reasonable time.
        if (!(e.x >= -playfieldWidth && e.x <= 2 * playfieldWidth && e.y >= -playfieldHeight
                && e.y <= 2 * playfieldHeight))
            return false;
        // Three playfield lengths equal the whole span allowed above, from -1 to 2. Negative sizes
        // pass, as only the magnitude is tested.
        if (!(std::fabs(e.w) <= 3 * playfieldWidth) || !(std::fabs(e.h) <= 3 * playfieldHeight))
            return false;
    }
    return true;
}

json MiniState::toJson() const
{
    // Created explicitly as an array, and the values below as an object, because a default json is
    // null and readState would refuse that for an empty list or map.
    json entityArray = json::array();
    for (const MiniEntity& e : entities)
        entityArray.push_back(e.toJson());
    json valueObject = json::object();
    for (const auto& [key, number] : values)
        valueObject[key] = number;
    return json { { "elapsed", elapsed }, { "duration", duration }, { "score", score }, { "lives", lives },
        { "finished", finished }, { "entities", std::move(entityArray) }, { "values", std::move(valueObject) },
        { "message", message }, { "messageUntil", messageUntil }, { "rng", rng }, { "nextID", nextID } };
}

std::optional<MiniState> MiniState::fromJson(const json& j)
{
    return readWhole<MiniState>(j, readState);
}

std::optional<std::vector<std::uint8_t>> MiniState::encode() const
{
    // toJson stays inside the try, so a JSON error while building or encoding gives nullopt.
    try {
        return strictjson::encode(toJson());
    } catch (const json::exception&) {
        // A text that is not valid UTF-8 cannot be written either.
        return std::nullopt;
    }
}

std::optional<MiniState> MiniState::decode(const std::vector<std::uint8_t>& bytes)
{
    // Unparsable bytes and well-formed JSON with wrong members both end as nullopt; range checks
    // are left to isValid, which the caller must run separately.
    const auto parsed = strictjson::parse(bytes);
    if (!parsed)
        return std::nullopt;
    return fromJson(*parsed);
}
