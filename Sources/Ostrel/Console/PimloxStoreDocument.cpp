// JSON form of the console's saved document.
#include "Console/PimloxStoreDocument.h"

#include "Common/StrictJson.h"

#include <cmath>

// Converts the whole saved document to and from JSON bytes, leaving each record's own fields to
// that record's toJson and fromJson. Reading is all or nothing: one bad record throws out of its
// reader, the catch blocks turn that into nullopt, and the half-filled document is dropped.
// Writing builds a JSON tree first and gives bytes only if the whole tree can be encoded.
std::optional<PimloxStoreDocument> PimloxStoreDocument::decode(const std::vector<std::uint8_t>& bytes)
{
    const auto json = strictjson::parse(bytes);
    if (!json)
        return std::nullopt;
    try {
        PimloxStoreDocument doc;
        doc.version = strictjson::readInt64(*json, "version");
        doc.legacyMigrated = strictjson::readBool(*json, "legacyMigrated");
        const nlohmann::json& progress = strictjson::member(*json, "progress");
        if (!progress.is_object())
            return std::nullopt;
        for (const auto& [id, entry] : progress.items())
            doc.progress[id] = PimloxProgress::fromJson(entry);
        // An absent key and an explicit null both mean that no game is drawn. Any other value must
        // be a full record, or the whole document is refused.
        const auto pending = json->find("pending");
        if (pending != json->end() && !pending->is_null())
            doc.pending = PimloxPending::fromJson(*pending);
        const auto result = json->find("result");
        if (result != json->end() && !result->is_null())
            doc.result = PimloxResult::fromJson(*result);
        doc.mosaicX = strictjson::readDouble(*json, "mosaicX");
        doc.mosaicY = strictjson::readDouble(*json, "mosaicY");
        if (!std::isfinite(doc.mosaicX) || !std::isfinite(doc.mosaicY))
            return std::nullopt;
        return doc;
    } catch (const strictjson::ReadError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<std::uint8_t>> PimloxStoreDocument::encode() const
{
    // Starts as an object so that an empty progress map is still written as {}, because decode
    // refuses a progress value of any other kind.
    nlohmann::json progressJson = nlohmann::json::object();
    for (const auto& [id, entry] : progress)
        progressJson[id] = entry.toJson();
    nlohmann::json json = { { "version", version }, { "legacyMigrated", legacyMigrated },
        { "progress", std::move(progressJson) }, { "mosaicX", mosaicX }, { "mosaicY", mosaicY } };
    if (pending)
        json["pending"] = pending->toJson();
    if (result)
        json["result"] = result->toJson();
    try {
        return strictjson::encode(json);
    } catch (const nlohmann::json::exception&) {
        // Text that is not UTF-8 cannot be written as JSON; writing nothing keeps the last document.
        return std::nullopt;
    }
}
