// The whole run-time state of a mini-game, its objects and the aim it receives: plain values with a JSON form.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The aim across the playfield: 0 at the left and top edges, 1 at the right and bottom edges. Values slightly
// outside 0 ... 1 reach the games unclamped; each game clamps what it uses.
struct MiniInput
{
    double x = 0.5;
    double y = 0.5;

    bool operator==(const MiniInput&) const = default;

    [[nodiscard]] nlohmann::json toJson() const;
    // Whole-record read: nullopt when a key is missing or not a number.
    [[nodiscard]] static std::optional<MiniInput> fromJson(const nlohmann::json& json);
};

// One object of a mini-game. The numeric fields mean what each game says they mean.
struct MiniEntity
{
    std::int64_t id = 0;
    std::string kind;
    double x = 0;
    double y = 0;
    double vx = 0;
    double vy = 0;
    double w = 8;
    double h = 8;
    double age = 0;
    double value = 0;
    std::int64_t hp = 1;

    bool operator==(const MiniEntity&) const = default;

    [[nodiscard]] nlohmann::json toJson() const;
    [[nodiscard]] static std::optional<MiniEntity> fromJson(const nlohmann::json& json);
};

// A state in playfield units (320 x 180, origin top left, y down). No clock of its own: it changes only through
// its game's operations and the few below.
struct MiniState
{
    // The longest run a saved state may describe, and the most entities it may hold.
    static constexpr double maxDuration = 600;
    static constexpr std::size_t maxEntities = 2000;
    // The playfield in its own units; a saved object lies within one playfield beyond its edges.
    static constexpr double playfieldWidth = 320;
    static constexpr double playfieldHeight = 180;

    double elapsed = 0;
    double duration = 60;
    std::int64_t score = 0;
    std::int64_t lives = 3;
    bool finished = false;
    std::vector<MiniEntity> entities;
    // std::less<> lets a lookup by string_view avoid building a key.
    std::map<std::string, double, std::less<>> values;
    std::string message;
    double messageUntil = 0;
    std::uint64_t rng = 1;
    std::int64_t nextID = 1;

    bool operator==(const MiniState&) const = default;

    // Advances the generator once and returns the draw in [0, 1).
    double nextRandom();
    // Appends the entity with the next id, whatever id it carried.
    void spawn(MiniEntity entity);
    // Adds the points (never takes any away) and shows the label, or "+points", for one second of game time.
    void award(std::int64_t points, const std::string& label);
    // The named number, or 0 when it is absent. Only reads: games write `values` directly.
    [[nodiscard]] double value(std::string_view key) const;
    [[nodiscard]] double operator[](std::string_view key) const { return value(key); }
    // Whether the state may be saved or, once read back, played.
    [[nodiscard]] bool isValid() const;

    // The JSON form; it may hold non-finite numbers, which `encode` refuses to write.
    [[nodiscard]] nlohmann::json toJson() const;
    // Strict whole-record read: every key required with its JSON type; other members ignored.
    [[nodiscard]] static std::optional<MiniState> fromJson(const nlohmann::json& json);
    // Compact JSON bytes, or nullopt when a number is not finite.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> encode() const;
    [[nodiscard]] static std::optional<MiniState> decode(const std::vector<std::uint8_t>& bytes);
};
