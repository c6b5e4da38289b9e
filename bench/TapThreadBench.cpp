// The tap thread's work over 60 s of 48 kHz audio: cutting 20 ms buffers into 10 ms windows and
// running the detector over them; reported as audio seconds per CPU second.
#include "Controller/AudioCapture.h"
#include "Controller/TapDetector.h"
#include "Platform/AudioEngine.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

// Synthesizes one minute of mono noise with loud bursts before timing starts, then has each
// iteration pass the whole signal through AudioCapture::summarize and feed the resulting levels,
// in time order, to a TapDetector.
static void BM_TapThreadSixtySeconds(benchmark::State& state)
{
    constexpr double rate = 48000;
    constexpr std::size_t frames = std::size_t(60 * rate);
    // Divides the 2,880,000 frames exactly into 3000 buffers, so the last one never reads past the
    // audio; a size that leaves a remainder would.
    constexpr std::uint32_t bufferFrames = 960; // 20 ms periods
    std::vector<float> audio(frames);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-0.003f, 0.003f);
    for (std::size_t i = 0; i < frames; ++i)
        audio[i] = noise(random);
    // Starting at 24000 leaves the first half second quiet and gives 119 bursts, each 200 frames
    // or about 4.2 ms long.
    for (std::size_t t = 24000; t < frames; t += 24000) // a tap every half second
        for (std::size_t k = 0; k < 200 && t + k < frames; ++k)
            audio[t + k] = (k % 2 ? -0.8f : 0.8f);

    std::vector<AudioCapture::Levels> windows;
    long detections = 0;
    for (auto _ : state) {
        // Made afresh because timestamps restart at 1000 s in each iteration; a kept detector
        // would see time jump back.
        TapDetector detector;
        for (std::size_t at = 0; at < frames; at += bufferFrames) {
            AudioBuffer buffer;
            buffer.format = AudioBuffer::SampleFormat::float32;
            buffer.sampleRate = rate;
            buffer.channelCount = 1;
            buffer.frameLength = bufferFrames;
            buffer.planes[0] = audio.data() + at;
            AudioCapture::summarize(buffer, 1000.0 + double(at) / rate, windows);
            for (const auto& w : windows)
                detections += detector.process(w.peak, w.rms, w.time).has_value();
        }
        benchmark::DoNotOptimize(detections);
    }
    state.counters["realTimeFactor"]
        = benchmark::Counter(60.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    // Detections add up over all iterations, hence the division.
    state.counters["detectionsPerRun"] = double(detections) / double(state.iterations());
}
BENCHMARK(BM_TapThreadSixtySeconds)->Unit(benchmark::kMillisecond);
