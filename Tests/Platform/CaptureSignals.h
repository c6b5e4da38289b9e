// Recorded-style test signals for the capture path, and the chunk sizes a sound server hands over.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace capturesignals {

constexpr double pi = 3.14159265358979323846;

// Room noise around -50 dBFS.
inline std::vector<float> roomNoise(double seconds, double rate, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 0.001f);
    std::vector<float> samples(std::size_t(seconds * rate));
    for (float& s : samples)
        s = noise(random);
    return samples;
}

// Voiced syllables: glottal pulses (110 to 250 Hz) ringing through a formant, with soft onsets of
// 100 to 200 ms and pauses long enough to arm the detector. Between two pulses a short window
// holds almost nothing, which is what makes a window cut short look like a sharp rise.
inline void addSpeech(std::vector<float>& samples, double rate, double from, double to, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double t = from;
    while (t < to) {
        const double length = 0.25 + 0.35 * unit(random);
        const double attack = 0.1 + 0.1 * unit(random);
        const double level = std::pow(10.0, (-12 + 8 * unit(random)) / 20); // -12 .. -4 dBFS
        const double pitch = 110 + 140 * unit(random);
        const double formant = 500 + 1500 * unit(random);
        const auto first = std::size_t(t * rate);
        const auto count = std::size_t(length * rate);
        double phase = 0;
        double ring = 0; // time since the last glottal pulse
        for (std::size_t i = 0; i < count && first + i < samples.size(); ++i) {
            const double u = double(i) / rate;
            const double rise = u < attack ? std::sin(pi / 2 * u / attack) : 1.0;
            const double fall = u > length - 0.08 ? std::sin(pi / 2 * (length - u) / 0.08) : 1.0;
            const double envelope = rise * rise * fall * fall;
            phase += pitch * (1 + 0.05 * std::sin(2 * pi * 3 * u)) / rate;
            if (phase >= 1) {
                phase -= 1;
                ring = 0;
            }
            const double voice = std::exp(-ring / 0.0025) * std::sin(2 * pi * formant * ring);
            ring += 1 / rate;
            samples[first + i] += float(level * envelope * voice);
        }
        t += length + 0.12 + 0.25 * unit(random);
    }
}

// A tone swelling by `dbPerSecond` from -50 dBFS up to -1 dBFS, then held.
inline void addSwell(std::vector<float>& samples, double rate, double from, double to, double hz, double dbPerSecond)
{
    for (auto i = std::size_t(from * rate); i < std::size_t(to * rate) && i < samples.size(); ++i) {
        const double u = double(i) / rate - from;
        const double level = std::pow(10.0, std::fmin(-50 + dbPerSecond * u, -1) / 20);
        samples[i] += float(level * std::sin(2 * pi * hz * u));
    }
}

// A sharp click whose first sample is its loudest; returns that sample's index.
inline std::size_t addClick(std::vector<float>& samples, double rate, double at)
{
    const auto first = std::size_t(at * rate);
    for (std::size_t k = 0; k < std::size_t(0.004 * rate) && first + k < samples.size(); ++k)
        samples[first + k] = float(0.8 * std::exp(-double(k) / 40.0) * ((k % 2) ? -1 : 1));
    return first;
}

// Chunk sizes between one and three windows that are never a multiple of the window.
inline std::vector<std::size_t> irregularChunks(std::size_t total, std::size_t window, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> size(window, 3 * window);
    std::vector<std::size_t> chunks;
    std::size_t sum = 0;
    while (sum < total) {
        std::size_t n = size(random);
        if (n % window == 0)
            n += 1 + n % 7;
        n = std::min(n, total - sum);
        chunks.push_back(n);
        sum += n;
    }
    return chunks;
}

} // namespace capturesignals
