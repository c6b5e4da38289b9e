// Recognises the reload gesture: hold still, turn the earbud about 90 degrees away, come back.
#pragma once

#include "Controller/Quaternion.h"

#include <optional>
#include <string>
#include <string_view>

struct ReloadGestureDetector
{
    enum class Phase { settling, armed, outward, returning, cooldown };

    Phase phase = Phase::settling;
    double progress = 0;
    std::optional<double> gestureStartTime;
    std::optional<double> previousTime;
    std::optional<std::string> source;
    std::optional<Quaternion> settlingPose;
    std::optional<double> settlingSince;
    std::optional<Quaternion> neutralPose;
    double maximumExcursion = 0;
    std::optional<double> completionTime;

    // One motion sample; true exactly when it completes a gesture.
    bool process(const Quaternion& q, double time, const std::string& source);
    [[nodiscard]] bool isInProgress() const { return phase == Phase::outward || phase == Phase::returning; }

    // Angle between two orientations in degrees; q and -q are the same orientation.
    [[nodiscard]] static double angleDegrees(const Quaternion& a, const Quaternion& b);

    [[nodiscard]] static const char* name(Phase phase);
    [[nodiscard]] static std::optional<Phase> parse(std::string_view text);

private:
    void fullReset();
    void softReset();
    void settleHere(const Quaternion& pose, double time);
};
