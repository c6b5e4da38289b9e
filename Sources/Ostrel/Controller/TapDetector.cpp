// Tap recognition: a steep rise above threshold and background after a short quiet stretch.
#include "Controller/TapDetector.h"

#include <algorithm>
#include <cmath>

namespace {

// std::clamp would pass NaN through; every input here is already known finite.
double clampFinite(double value, double low, double high)
{
    return std::min(std::max(value, low), high);
}

} // namespace

void TapDetector::reset()
{
    previousPeakDb.reset();
    previousTime.reset();
    backgroundRmsDb.reset();
    quietSince.reset();
    lastDetectionTime.reset();
    armed = false;
}

std::optional<TapDetector::Detection> TapDetector::process(double peakDb, double rmsDb, double time)
{
    // Rejected before any state is touched, so one bad value costs neither the background nor the
    // arming.
    if (!std::isfinite(peakDb) || !std::isfinite(rmsDb) || !std::isfinite(time) || !std::isfinite(thresholdDb)
        || !std::isfinite(cooldownSeconds))
        return std::nullopt;

    // Stays 0 for the first window and after a gap, which rules out a tap there because a
    // candidate needs dt above 0.
    double dt = 0;
    if (previousTime) {
        if (time < *previousTime || time - *previousTime > 0.5) {
            // A gap or a clock jump: nothing before it says anything about this window.
            previousPeakDb.reset();
            backgroundRmsDb.reset();
            quietSince.reset();
            lastDetectionTime.reset();
            armed = false;
        } else if (time == *previousTime) {
            return std::nullopt;
        } else {
            dt = time - *previousTime;
        }
    }

    const double peak = clampFinite(peakDb, -160, 0);
    const double floor = std::min(std::max(rmsDb, -160.0), peak);
    const double thr = clampFinite(thresholdDb, -100, 0);
    // With the threshold at -16, quiet means a peak of at most -24 and an average of at most -28.
    const bool quiet = peak <= thr - 8 && floor <= thr - 12;

    std::optional<Detection> result;
    if (quiet) {
        if (!quietSince)
            quietSince = time;
        // Only quiet windows feed the background, so a tap does not raise it. A 10 ms step closes
        // about 1.2 % of the difference.
        if (!backgroundRmsDb)
            backgroundRmsDb = floor;
        else
            backgroundRmsDb = *backgroundRmsDb + (1 - std::exp(-dt / 0.8)) * (floor - *backgroundRmsDb);
        if (time - *quietSince >= 0.06)
            armed = true;
    } else {
        quietSince.reset();
        const double rise = previousPeakDb ? peak - *previousPeakDb : 0;
        // With a previous peak of -40, a background of -50 and a threshold of -16, a peak of -10
        // rises by 30 and qualifies. A loud window that fails leaves the arming in place.
        const bool candidate = armed && previousPeakDb && backgroundRmsDb && peak >= thr && dt > 0 && dt <= 0.05
            && rise >= 8 && peak - *backgroundRmsDb >= 14;
        if (candidate) {
            // The arming is spent even when the cooldown rejects the candidate.
            armed = false;
            // A negative cooldown counts as none.
            const bool cooling = lastDetectionTime && time - *lastDetectionTime < std::max(cooldownSeconds, 0.0);
            if (!cooling) {
                lastDetectionTime = time;
                // For that peak of -10 with an average of -20: 0.35 + 0.083 + 0.183 + 0.075, about
                // 0.69.
                const double confidence = std::min(1.0,
                    0.35 + 0.25 * std::min((peak - thr) / 18, 1.0) + 0.25 * std::min((rise - 8) / 30, 1.0)
                        + 0.15 * std::min((peak - floor) / 20, 1.0));
                result = Detection { confidence, peak, time };
            }
        }
    }
    previousPeakDb = peak;
    previousTime = time;
    return result;
}
