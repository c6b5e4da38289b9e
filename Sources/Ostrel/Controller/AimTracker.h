// Turns earbud attitudes into a centred, smoothed aim point with a two-second aim history.
#pragma once

#include "Controller/AimPoint.h"
#include "Controller/Quaternion.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct AimSample
{
    double time = 0;
    AimPoint point;

    friend bool operator==(const AimSample&, const AimSample&) = default;
};

enum class AimHorizontalAxis { yaw, roll };

namespace aimaxis {
constexpr AimHorizontalAxis all[] = { AimHorizontalAxis::yaw, AimHorizontalAxis::roll };
[[nodiscard]] const char* name(AimHorizontalAxis axis);
[[nodiscard]] std::optional<AimHorizontalAxis> parse(std::string_view text);
} // namespace aimaxis

struct AimTracker
{
    double sensitivity = 1.0;
    double smoothing = 0.2;
    AimHorizontalAxis horizontalAxis = AimHorizontalAxis::yaw;
    bool invertX = false;
    bool invertY = false;
    std::optional<AimPoint> currentPoint;
    std::optional<std::string> source;
    std::optional<Quaternion> reference;
    std::optional<Quaternion> latestQuaternion;
    std::optional<double> latestTime;
    std::vector<AimSample> samples;
    static constexpr double historySeconds = 2.0;

    // One motion sample; the new smoothed point, or nothing before centring or for bad input.
    std::optional<AimPoint> ingest(const Quaternion& q, double time, const std::string& source);
    // Forgets the reference and every sample; settings and the history's storage stay.
    void reset();
    // The newest history point at or before `time`.
    [[nodiscard]] std::optional<AimPoint> point(double time) const;

    [[nodiscard]] static std::optional<Quaternion> normalized(const Quaternion& q);
};
