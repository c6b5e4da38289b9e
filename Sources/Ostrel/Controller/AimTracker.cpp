// The aim tracker's arithmetic: relative rotation, angles, range, smoothing and history.
#include "Controller/AimTracker.h"

#include "Common/RulesMath.h"

#include <algorithm>
#include <cmath>

namespace aimaxis {

const char* name(AimHorizontalAxis axis)
{
    return axis == AimHorizontalAxis::roll ? "roll" : "yaw";
}

// Reads back exactly the words that name() writes. Case and spaces matter, and other text gives
// nothing.
std::optional<AimHorizontalAxis> parse(std::string_view text)
{
    if (text == "yaw")
        return AimHorizontalAxis::yaw;
    if (text == "roll")
        return AimHorizontalAxis::roll;
    return std::nullopt;
}

} // namespace aimaxis

// Scales q to length 1. Non-finite input is refused, and so is a length of 1e-10 or less, where
// dividing would only magnify rounding noise.
std::optional<Quaternion> AimTracker::normalized(const Quaternion& q)
{
    if (!q.isFinite())
        return std::nullopt;
    const double length = q.length();
    if (!std::isfinite(length) || !(length > 1e-10))
        return std::nullopt;
    return q.divided(length);
}

void AimTracker::reset()
{
    reference.reset();
    latestQuaternion.reset();
    latestTime.reset();
    source.reset();
    currentPoint.reset();
    samples.clear();
}

std::optional<AimPoint> AimTracker::ingest(const Quaternion& q, double time, const std::string& word)
{
    if (!std::isfinite(time))
        return std::nullopt;
    const std::optional<Quaternion> unit = normalized(q);
    if (!unit)
        return std::nullopt;

    // Another source or a clock that runs backwards makes the reference and history meaningless.
    // The reset drops the reference too, so no points come out until a new one is set.
    if (source && *source != word)
        reset();
    else if (latestTime && time < *latestTime)
        reset();

    std::optional<double> dt;
    if (latestTime) {
        // A repeated timestamp changes nothing and returns the point already known, so dt is
        // positive whenever it is set.
        if (time == *latestTime)
            return currentPoint;
        dt = time - *latestTime;
    }

    // Stored even while there is no reference, so the newest attitude is known before centring.
    source = word;
    latestQuaternion = *unit;
    latestTime = time;
    if (!reference)
        return std::nullopt;

    // The rotation from the reference to the present attitude. When the two are equal it is the
    // identity, which lands on (0, 0).
    Quaternion rel = reference->inverse() * *unit;
    const double relSquared = rel.lengthSquared();
    rel = relSquared == 0 ? Quaternion::identity() : rel.divided(std::sqrt(relSquared));

    const double x = rel.x, y = rel.y, z = rel.z, w = rel.w;
    const double yaw = std::atan2(2 * (w * z + x * y), 1 - 2 * (y * y + z * z));
    const double roll = std::atan2(2 * (w * x + y * z), 1 - 2 * (x * x + y * y));
    // Rounding can push the sine slightly past 1, where asin would give NaN; the clamp prevents
    // that.
    const double pitch = std::asin(rules::clamp(2 * (w * y - x * z), -1.0, 1.0));

    const double s = std::isfinite(sensitivity) ? rules::clamp(sensitivity, 0.1, 10.0) : 1.0;
    // The angle that reaches the edge is 25 degrees in radians, divided by the sensitivity: at
    // 2.0, 12.5 degrees are enough.
    const double range = 0.4363323129985824 / s;

    double hx = (horizontalAxis == AimHorizontalAxis::yaw ? yaw : roll) / range;
    // Negated because y grows downwards, so a positive pitch moves the aim up.
    double hy = -pitch / range;
    if (invertX)
        hx = -hx;
    if (invertY)
        hy = -hy;
    const AimPoint target { rules::clamp(hx, -1.0, 1.0), rules::clamp(hy, -1.0, 1.0) };

    double alpha = 1;
    if (dt) {
        if (std::isfinite(smoothing) && smoothing <= 0) {
            alpha = 1;
        } else {
            const double m = !std::isfinite(smoothing) ? 0.2 : (smoothing >= 1 ? 1.0 : smoothing);
            // Exponential smoothing with a time constant of 0.15 * m seconds. At the default 0.2
            // that is 0.03 s, so a sample 0.01 s later moves about 28 % of the way to the target.
            // Using dt keeps the feel independent of the sample rate.
            alpha = 1 - std::exp(-std::max(*dt, 0.0) / (0.15 * m));
        }
    }

    AimPoint next = target;
    if (currentPoint) {
        next.x = currentPoint->x + alpha * (target.x - currentPoint->x);
        next.y = currentPoint->y + alpha * (target.y - currentPoint->y);
    }
    currentPoint = next;

    samples.push_back({ time, next });
    const double oldest = time - historySeconds;
    // Samples are in time order, so everything before the first one young enough can go. The
    // sample just added always qualifies, so the history is not emptied here.
    const auto keepFrom
        = std::find_if(samples.begin(), samples.end(), [&](const AimSample& s) { return s.time >= oldest; });
    samples.erase(samples.begin(), keepFrom);
    return next;
}

std::optional<AimPoint> AimTracker::point(double time) const
{
    if (!std::isfinite(time))
        return std::nullopt;
    // Searches from the newest end, since callers' times are compared with an ascending history. A
    // time older than everything kept gives nothing.
    for (auto it = samples.rbegin(); it != samples.rend(); ++it) {
        if (it->time <= time)
            return it->point;
    }
    return std::nullopt;
}
