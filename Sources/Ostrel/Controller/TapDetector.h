// Recognises a sharp tap on the earbud from a stream of 10 ms microphone level windows.
#pragma once

#include <optional>

struct TapDetector {
    // One recognised tap.
    struct Detection {
        double confidence = 0; // 0.35 ... 1; informative only
        double peakDb = 0;     // the window's clamped peak, dBFS
        double time = 0;       // host time of the window's peak sample, seconds

        friend bool operator==(const Detection&, const Detection&) = default;
    };

    double thresholdDb = -16;
    double cooldownSeconds = 0.3;
    std::optional<double> previousPeakDb;
    std::optional<double> previousTime;
    std::optional<double> backgroundRmsDb;
    std::optional<double> quietSince;
    std::optional<double> lastDetectionTime;
    bool armed = false;

    // Feeds one level window (dBFS, dBFS, host seconds), in time order. Constant time, no allocation.
    [[nodiscard]] std::optional<Detection> process(double peakDb, double rmsDb, double time);

    // Back to the initial state, keeping the threshold and the cooldown.
    void reset();
};
