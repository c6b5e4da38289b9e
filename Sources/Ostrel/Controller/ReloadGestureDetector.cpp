// The reload gesture's stages: settle, arm, turn outward, return, cool down.
#include "Controller/ReloadGestureDetector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// Angles are in degrees and times in seconds of the sample clock. A pose more than this far from
// the reference restarts the stillness timer.
constexpr double stillDegrees = 8;
constexpr double stillSeconds = 0.18;
// A turn starts beyond 45 degrees, is wide enough at 80 and counts as returned at 20 or less. The
// wide spacing keeps a trembling pose from flipping between stages.
constexpr double startDegrees = 45;
constexpr double turnDegrees = 80;
constexpr double returnDegrees = 20;
constexpr double outwardLimit = 1.2;
constexpr double gestureLimit = 2.5;
constexpr double shortestGesture = 0.2;
constexpr double cooldownSeconds = 0.8;
constexpr double gapLimit = 0.35;
} // namespace

const char* ReloadGestureDetector::name(Phase phase)
{
    switch (phase) {
    case Phase::settling:
        return "settling";
    case Phase::armed:
        return "armed";
    case Phase::outward:
        return "outward";
    case Phase::returning:
        return "returning";
    case Phase::cooldown:
        return "cooldown";
    }
    return "settling";
}

// Compares with name() for each phase, so the spelling lives in one place; a new phase must be
// added to this list as well.
std::optional<ReloadGestureDetector::Phase> ReloadGestureDetector::parse(std::string_view text)
{
    for (Phase p : { Phase::settling, Phase::armed, Phase::outward, Phase::returning, Phase::cooldown }) {
        if (text == name(p))
            return p;
    }
    return std::nullopt;
}

double ReloadGestureDetector::angleDegrees(const Quaternion& a, const Quaternion& b)
{
    // Expects unit quaternions. The cap keeps rounding just above 1 from turning acos into NaN. A
    // dot product of 0.7071 is half an angle of 45 degrees, so the result is 90.
    return 2 * std::acos(std::min(std::fabs(Quaternion::dot(a, b)), 1.0)) * 180 / std::numbers::pi;
}

void ReloadGestureDetector::fullReset()
{
    *this = ReloadGestureDetector {};
}

// Forgets the pose and the turn but keeps completionTime, so a gap or a change of source cannot
// cut the cooldown short.
void ReloadGestureDetector::softReset()
{
    const std::optional<double> completion = completionTime;
    // Keep the source string's storage: resetting in place avoids an allocation per reset.
    phase = Phase::settling;
    progress = 0;
    gestureStartTime.reset();
    previousTime.reset();
    source.reset();
    settlingPose.reset();
    settlingSince.reset();
    neutralPose.reset();
    maximumExcursion = 0;
    completionTime = completion;
}

// Makes this pose the new reference for stillness. It leaves previousTime and source to process(),
// which stores them when the sample is done.
void ReloadGestureDetector::settleHere(const Quaternion& pose, double time)
{
    phase = Phase::settling;
    progress = 0;
    gestureStartTime.reset();
    settlingPose = pose;
    settlingSince = time;
    neutralPose.reset();
    maximumExcursion = 0;
}

bool ReloadGestureDetector::process(const Quaternion& q, double time, const std::string& word)
{
    const double squared = q.lengthSquared();
    // The squared length is tested too because finite components can overflow when squared, and a
    // length near zero cannot be normalised.
    if (!std::isfinite(time) || !q.isFinite() || !std::isfinite(squared) || !(squared > 1e-12)) {
        fullReset();
        return false;
    }

    if (previousTime) {
        // A clock that ran backwards also discards completionTime, which could now lie in the
        // future and hold the cooldown far too long.
        if (time < *previousTime) {
            fullReset();
        } else if (time - *previousTime > gapLimit) {
            softReset();
        } else if (!source || *source != word) {
            softReset();
        } else if (time == *previousTime) {
            return false;
        }
    }

    // Stands before the switch, so a soft reset during the cooldown comes straight back to it.
    // After a completion at 5.0, samples before 5.8 end here.
    if (completionTime && time - *completionTime < cooldownSeconds) {
        phase = Phase::cooldown;
        progress = 1;
        previousTime = time;
        source = word;
        return false;
    }

    const Quaternion pose = q.divided(std::sqrt(squared));

    switch (phase) {
    case Phase::cooldown:
        settleHere(pose, time);
        break;
    case Phase::settling:
        if (!settlingPose || !settlingSince) {
            settleHere(pose, time);
        } else {
            const double d = angleDegrees(pose, *settlingPose);
            if (d > stillDegrees) {
                settleHere(pose, time);
            } else if (time - *settlingSince >= stillSeconds) {
                // The newest pose becomes neutral, not the one that opened the still stretch.
                neutralPose = pose;
                settlingPose = pose;
                settlingSince = time;
                phase = Phase::armed;
                progress = 0;
            }
        }
        break;
    case Phase::armed:
        if (!neutralPose) {
            settleHere(pose, time);
        } else {
            const double e = angleDegrees(pose, *neutralPose);
            if (e > startDegrees) {
                gestureStartTime = time;
                maximumExcursion = e;
                // One sample may jump past 80 degrees, and then the outward stage is skipped. At
                // 60 degrees the progress is 60 / 80 * 0.5 = 0.375.
                phase = e >= turnDegrees ? Phase::returning : Phase::outward;
                progress = std::min(e / turnDegrees * 0.5, 0.5);
            } else if (settlingPose && settlingSince && angleDegrees(pose, *settlingPose) <= stillDegrees) {
                // Holding still while armed renews the neutral pose every 0.18 s, so slow drift
                // does not add up to a turn.
                if (time - *settlingSince >= stillSeconds) {
                    neutralPose = pose;
                    settlingPose = pose;
                    settlingSince = time;
                }
            } else {
                // A movement too small to start a turn restarts the stillness timer but keeps the
                // old neutral pose.
                settlingPose = pose;
                settlingSince = time;
            }
        }
        break;
    case Phase::outward:
    case Phase::returning: {
        if (!neutralPose || !gestureStartTime) {
            settleHere(pose, time);
            break;
        }
        const double t = time - *gestureStartTime;
        const double e = angleDegrees(pose, *neutralPose);
        // Both limits count from the start of the turn: 1.2 s to reach 80 degrees, 2.5 s for the
        // whole gesture.
        if (t > gestureLimit || (phase == Phase::outward && t > outwardLimit)) {
            settleHere(pose, time);
            break;
        }
        maximumExcursion = std::max(maximumExcursion, e);
        if (phase == Phase::outward) {
            progress = std::min(maximumExcursion / turnDegrees * 0.5, 0.5);
            // Reaching 80 degrees goes on to the returning code below, between 20 and 80 the turn
            // waits, and at 20 or less it came back too early and is dropped.
            if (e >= turnDegrees) {
                phase = Phase::returning;
            } else if (e > returnDegrees) {
                break;
            } else {
                settleHere(pose, time);
                break;
            }
        }
        // Returning (possibly entered on this very sample).
        progress = e <= turnDegrees ? 0.5 + 0.5 * std::min((turnDegrees - e) / 60, 1.0) : 0.5;
        // The second half of the progress runs from 80 degrees down to 20: at 50 it is 0.75.
        if (e > returnDegrees)
            break;
        if (t >= shortestGesture) {
            completionTime = time;
            phase = Phase::cooldown;
            progress = 1;
            // This path leaves early, so it has to store the time and source itself.
            previousTime = time;
            source = word;
            return true;
        }
        settleHere(pose, time);
        break;
    }
    }

    previousTime = time;
    source = word;
    return false;
}
