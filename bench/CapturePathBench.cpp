// The capture path over 60 s of 48 kHz audio read in chunks of irregular size: stamping and
// windowing (CaptureStream), cutting into level windows and running the detector. Reported as
// audio seconds per CPU second, with the allocations of the steady state per buffer.
#include "AllocationCounter.h"

#include "Controller/AudioCapture.h"
#include "Controller/TapDetector.h"
#include "Platform/CaptureStream.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

static void BM_CapturePathIrregularChunksSixtySeconds(benchmark::State& state)
{
    constexpr double rate = 48000;
    constexpr std::size_t frames = std::size_t(60 * rate);
    constexpr std::size_t window = 480;
    std::vector<float> audio(frames);
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0.0f, 0.002f);
    for (std::size_t i = 0; i < frames; ++i) {
        // Room noise under a voice-like buzz that comes and goes twice a second.
        const double t = double(i) / rate;
        const double syllable = std::fmax(std::sin(2 * 3.14159265 * 2 * t), 0.0);
        audio[i] = noise(random) + float(0.2 * syllable * std::sin(2 * 3.14159265 * 180 * t));
    }
    for (std::size_t t = 24000 + 137; t < frames; t += 36000) // a tap every 0.75 s
        for (std::size_t k = 0; k < 200 && t + k < frames; ++k)
            audio[t + k] = (k % 2 ? -0.8f : 0.8f);

    // Reads of one to three windows, never a whole number of them.
    std::vector<std::size_t> chunks;
    std::uniform_int_distribution<std::size_t> size(window, 3 * window);
    for (std::size_t sum = 0; sum < frames;) {
        std::size_t n = size(random);
        if (n % window == 0)
            ++n;
        n = std::min(n, frames - sum);
        chunks.push_back(n);
        sum += n;
    }

    CaptureStream stream;
    TapDetector detector;
    std::vector<AudioCapture::Levels> windows;
    long detections = 0;
    long buffers = 0;
    const CaptureStream::Sink sink = [&](const AudioBuffer& buffer, double start) {
        ++buffers;
        AudioCapture::summarize(buffer, start, windows);
        for (const auto& w : windows)
            detections += detector.process(w.peak, w.rms, w.time).has_value();
    };
    auto runOnce = [&] {
        stream.reset({ rate, 1, AudioBuffer::SampleFormat::float32, 4 }, 4800);
        detector.reset();
        std::size_t at = 0;
        for (const std::size_t n : chunks) {
            stream.push(reinterpret_cast<const char*>(audio.data() + at), n * sizeof(float),
                1000.0 + double(at + n) / rate, sink);
            at += n;
        }
        stream.finish(sink);
    };
    runOnce(); // the stream and the window list reach their size here
    detections = 0;
    buffers = 0;
    const long before = benchalloc::count.load();
    for (auto _ : state) {
        runOnce();
        benchmark::DoNotOptimize(detections);
    }
    const long allocations = benchalloc::count.load() - before;
    state.counters["realTimeFactor"]
        = benchmark::Counter(60.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["buffersPerRun"] = double(buffers) / double(state.iterations());
    state.counters["detectionsPerRun"] = double(detections) / double(state.iterations());
    state.counters["allocationsPerBuffer"] = double(allocations) / double(std::max(buffers, 1L));
}
BENCHMARK(BM_CapturePathIrregularChunksSixtySeconds)->Unit(benchmark::kMillisecond);
