// The console's whole saved document: progress per game, drawn game, result and wall offset.
#pragma once

#include "Console/PimloxStoreRecords.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct PimloxStoreDocument
{
    static constexpr std::int64_t currentVersion = 1;

    std::int64_t version = currentVersion;
    bool legacyMigrated = false;
    std::map<std::string, PimloxProgress> progress;
    std::optional<PimloxPending> pending;
    std::optional<PimloxResult> result;
    double mosaicX = 0;
    double mosaicY = 0;

    // Reads a document of any version; nullopt when the bytes are not JSON, a required key is
    // missing, a value has the wrong type, or an offset is not finite (such a document could
    // never be written back, so it counts as damaged). Unknown keys are ignored.
    [[nodiscard]] static std::optional<PimloxStoreDocument> decode(const std::vector<std::uint8_t>& bytes);
    // Compact JSON; nullopt when a number is not finite, so a bad offset never reaches the disk.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> encode() const;

    bool operator==(const PimloxStoreDocument&) const = default;
};
