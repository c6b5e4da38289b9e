// The whole duck-hunt game as one plain value: rounds of ten ducks, shots judged at the tap time.
#pragma once

#include "Controller/AimPoint.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct DuckHuntEngine
{
    enum class Phase { ready, roundIntro, flying, hit, falling, escaping, dogHappy, dogLaugh, roundComplete, gameOver };
    enum class DuckPose { flying, hit, falling, escaping };
    enum class DuckColor { black, blue, red };

    // A position in playfield units: x 0 (left) … 1 (right), y 0 (top) … 1 (bottom).
    struct Point
    {
        double x = 0;
        double y = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };

    struct Duck
    {
        Point position;
        bool facingRight = true;
        DuckPose pose = DuckPose::flying;
        DuckColor colorType = DuckColor::black;
        // The wing frame the playfield draws; a restored value may be anything, so readers
        // take it modulo their frame count with rules::positiveModulo.
        std::int64_t flapFrame = 0;
        friend bool operator==(const Duck&, const Duck&) = default;
    };

    struct PositionSample
    {
        double time = 0;
        Point position;
        friend bool operator==(const PositionSample&, const PositionSample&) = default;
    };

    // Playfield units per second; negative dy is upwards.
    struct Velocity
    {
        double dx = 0;
        double dy = 0;
        friend bool operator==(const Velocity&, const Velocity&) = default;
    };

    struct ShotResult
    {
        enum class Kind { hit, miss, ignored };
        Kind kind = Kind::ignored;
        std::int64_t points = 0; // only for hit

        static ShotResult hit(std::int64_t points) { return { Kind::hit, points }; }
        static ShotResult miss() { return { Kind::miss, 0 }; }
        static ShotResult ignored() { return { Kind::ignored, 0 }; }
        friend bool operator==(const ShotResult&, const ShotResult&) = default;
    };

    // The seed every session plays, so each game replays the same ducks.
    static constexpr std::uint64_t sessionSeed = 0xA1A1D0C5ULL;
    static constexpr double maxSubStep = 1.0 / 120.0;
    static constexpr double maxUpdate = 10.0;
    static constexpr std::int64_t perfectRoundBonus = 10000;

    // The fields, in order; their names are also the JSON keys.
    Phase phase = Phase::ready;
    std::int64_t score = 0;
    std::int64_t round = 1;
    std::int64_t shotsRemaining = 0;
    std::vector<bool> results;
    std::optional<Duck> duck;
    std::int64_t perfectBonus = 0;
    double elapsedTime = 0;
    std::uint64_t initialSeed = 0;
    std::uint64_t randomState = 0;
    double phaseTime = 0;
    std::int64_t encounterIndex = 0;
    double encounterStart = 0;
    double shotHistoryBoundary = 0;
    std::optional<double> timeoutFlightEnd;
    Velocity velocity;
    std::vector<PositionSample> positionHistory;

    explicit DuckHuntEngine(std::uint64_t seed);

    void start();
    void update(double deltaTime);
    // `at` is in playfield units (0 … 1 on both axes, already mapped from the controller's
    // −1 … 1 aim); the shot was taken `rewind` seconds before the engine's present.
    [[nodiscard]] ShotResult fire(AimPoint at, double rewind);
    void invalidateShotHistory();

    [[nodiscard]] bool isValidCheckpoint() const;
    [[nodiscard]] std::int64_t hits() const;

    // Hits a round needs by the end of its tenth duck.
    [[nodiscard]] static std::int64_t roundTarget(std::int64_t round);
    // Seconds a duck of this round flies before it escapes.
    [[nodiscard]] static double flightTime(std::int64_t round);
    // Points for hitting a duck of this colour in this round.
    [[nodiscard]] static std::int64_t pointsFor(std::int64_t round, DuckColor color);

    // nullopt when any double is not finite, so a damaged state never becomes a checkpoint.
    [[nodiscard]] std::optional<nlohmann::json> toJson() const;
    // nullopt when a key is missing, a value has the wrong type or a name is unknown.
    [[nodiscard]] static std::optional<DuckHuntEngine> fromJson(const nlohmann::json& json);

    friend bool operator==(const DuckHuntEngine&, const DuckHuntEngine&) = default;

    static std::string name(Phase phase);
    static std::string name(DuckPose pose);
    static std::string name(DuckColor color);
    static std::optional<Phase> parsePhase(const std::string& text);
    static std::optional<DuckPose> parsePose(const std::string& text);
    static std::optional<DuckColor> parseColor(const std::string& text);

private:
    void advance(double dt);
    void spawnDuck();
    void moveFlyingDuck(double dt);
    [[nodiscard]] std::optional<Point> position(double t) const;
    void finishEncounter();
    void setPhase(Phase next);
};
