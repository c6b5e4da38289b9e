// The saloon shootout's whole state and rules: a plain value advanced only by explicit calls.
#pragma once

#include "Controller/AimPoint.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct WesternEngine
{
    enum class Phase { ready, roundIntro, playing, roundComplete, gameOver };
    enum class Kind { bandit, barkeep, woman };
    enum class Outcome { banditHit, civilianHit, banditFired, civilianSafe };
    enum class TargetState { emerging, active, hit, fired, leaving };

    // One character of the current round; the first six fields are fixed at its spawn.
    struct Encounter
    {
        std::int64_t id = 0;
        std::int64_t windowIndex = 0;
        Kind kind = Kind::bandit;
        double spawnedAt = 0;
        double activeAt = 0;
        double deadline = 0;
        std::optional<double> resolvedAt;
        std::optional<Outcome> outcome;
        bool appliedDamage = false;

        bool operator==(const Encounter&) const = default;
    };

    // One character as the screens draw it.
    struct Target
    {
        std::int64_t id = 0;
        std::int64_t windowIndex = 0;
        Kind kind = Kind::bandit;
        TargetState state = TargetState::emerging;
        double progress = 0;
        double animationProgress = 0;

        bool operator==(const Target&) const = default;
        [[nodiscard]] nlohmann::json toJson() const;
        [[nodiscard]] static std::optional<Target> fromJson(const nlohmann::json& value);
    };

    struct ShotResult
    {
        enum class Case { hit, ignored, empty, miss, civilian };
        Case result = Case::ignored;
        std::int64_t points = 0; // only for a hit

        static ShotResult hit(std::int64_t points) { return { Case::hit, points }; }
        static ShotResult ignored() { return { Case::ignored, 0 }; }
        static ShotResult empty() { return { Case::empty, 0 }; }
        static ShotResult miss() { return { Case::miss, 0 }; }
        static ShotResult civilian() { return { Case::civilian, 0 }; }
        bool operator==(const ShotResult&) const = default;
    };

    // A window in unit coordinates; the left and top edges belong to it, the right and bottom do not.
    struct Rect
    {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;

        [[nodiscard]] bool contains(double px, double py) const
        {
            return x <= px && px < x + width && y <= py && py < y + height;
        }
    };

    static constexpr std::uint64_t defaultSeed = 0xA1A157E5ULL;
    static constexpr std::int64_t charactersPerRound = 12;

    // The six saloon windows, index = row * 3 + column; built once, shared by every engine.
    static const std::array<Rect, 6>& windows();

    Phase phase = Phase::ready;
    std::int64_t round = 1;
    std::int64_t score = 0;
    std::int64_t lives = 3;
    std::int64_t remainingAmmo = 6;
    std::int64_t combo = 0;
    std::int64_t hits = 0;
    std::int64_t shots = 0;
    std::int64_t civiliansHit = 0;
    double elapsedTime = 0;
    std::uint64_t initialSeed = defaultSeed;
    std::uint64_t randomState = defaultSeed;
    std::vector<Encounter> encounters;
    std::int64_t nextTargetID = 0;
    std::int64_t spawnedInRound = 0;
    std::int64_t resolvedInRound = 0;
    double nextSpawnTime = 0;
    double phaseTime = 0;
    double shotHistoryBoundary = 0;
    double lastResolutionTime = 0;
    std::optional<double> fatalDamageTime;

    bool operator==(const WesternEngine&) const = default;

    void start();
    void update(double deltaTime);

    // Judges a shot at a unit-square point taken `rewind` seconds before the engine's present.
    [[nodiscard]] ShotResult fire(AimPoint at, double rewind);
    [[nodiscard]] bool reload();

    [[nodiscard]] std::vector<Target> targets() const;
    [[nodiscard]] bool isValidCheckpoint() const;

    // JSON form; the object may hold non-finite numbers, which `encoded()` refuses to write.
    [[nodiscard]] nlohmann::json toJson() const;
    [[nodiscard]] static std::optional<WesternEngine> fromJson(const nlohmann::json& value);
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> encoded() const;
    [[nodiscard]] static std::optional<WesternEngine> decoded(const std::vector<std::uint8_t>& bytes);

    static const char* name(Phase value);
    static const char* name(Kind value);
    static const char* name(Outcome value);
    static const char* name(TargetState value);
    static std::optional<Phase> parsePhase(const std::string& text);
    static std::optional<Kind> parseKind(const std::string& text);
    static std::optional<Outcome> parseOutcome(const std::string& text);
    static std::optional<TargetState> parseTargetState(const std::string& text);

    [[nodiscard]] static bool isCivilian(Kind kind) { return kind != Kind::bandit; }

private:
    void advance(double dt);
    void spawnIfPossible();
    void resolveExpiredCharacters();
};
