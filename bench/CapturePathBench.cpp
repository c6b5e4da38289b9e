// The capture path over 60 s of 48 kHz audio read in chunks of irregular size: stamping and
// windowing (CaptureStream), cutting into level windows and running the detector; and the same
// from the record fragments the sound server's client library lends out (RecordReader), as the
// engine reads them, dated by the server's timing. Reported as audio seconds per CPU second,
// with the allocations of the steady state per buffer.
#include "AllocationCounter.h"

#include "Controller/AudioCapture.h"
#include "Controller/TapDetector.h"
#include "Platform/CaptureStream.h"
#include "Platform/RecordReader.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

namespace {

constexpr double rate = 48000;
constexpr std::size_t frames = std::size_t(60 * rate);
constexpr std::size_t window = 480;

struct Recording
{
    std::vector<float> audio;
    std::vector<std::size_t> chunks; // frames per read
};

const Recording& recording()
{
    static const Recording made = [] {
        Recording r;
        std::vector<float>& audio = r.audio;
        audio.resize(frames);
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
        std::uniform_int_distribution<std::size_t> size(window, 3 * window);
        for (std::size_t sum = 0; sum < frames;) {
            std::size_t n = size(random);
            if (n % window == 0)
                ++n;
            n = std::min(n, frames - sum);
            r.chunks.push_back(n);
            sum += n;
        }
        return r;
    }();
    return made;
}

// The client library's record buffer as the engine sees it: one read's fragments, lent out and
// dropped one by one, each read split into two fragments of uneven size.
struct LentFragments
{
    const float* at = nullptr;
    std::size_t whole = 0; // frames of this read
    std::size_t left = 0; // frames of this read not yet lent out
    std::size_t lent = 0; // frames of the fragment now lent out
    double age = 0; // seconds since the next frame to read was recorded, by the server's timing

    std::size_t readable() const { return left * sizeof(float); }
    bool peek(const void** data, std::size_t* size)
    {
        lent = left == whole && left > 1 ? left * 2 / 3 : left;
        *data = lent > 0 ? at : nullptr;
        *size = lent * sizeof(float);
        return true;
    }
    void drop()
    {
        at += lent;
        left -= lent;
        lent = 0;
    }
    std::optional<double> unreadAge() const { return age; }
};

// What both paths hand their deliveries to: level windows and the detector, counting as it goes.
struct Analysis
{
    TapDetector detector;
    std::vector<AudioCapture::Levels> windows;
    long detections = 0;
    long buffers = 0;
    const CaptureStream::Sink sink = [this](const AudioBuffer& buffer, double start) {
        ++buffers;
        AudioCapture::summarize(buffer, start, windows);
        for (const auto& w : windows)
            detections += detector.process(w.peak, w.rms, w.time).has_value();
    };
};

// Runs `runOnce` (60 s of audio) once to reach the steady state, then as the benchmark's loop, and reports audio
// seconds per CPU second, buffers, detections and allocations per buffer of the steady state.
template <typename Run> void measure(benchmark::State& state, Analysis& analysis, Run&& runOnce)
{
    runOnce(); // the stream and the window list reach their size here
    analysis.detections = 0;
    analysis.buffers = 0;
    const long before = benchalloc::count.load();
    for (auto _ : state) {
        runOnce();
        benchmark::DoNotOptimize(analysis.detections);
    }
    const long allocations = benchalloc::count.load() - before;
    state.counters["realTimeFactor"]
        = benchmark::Counter(60.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["buffersPerRun"] = double(analysis.buffers) / double(state.iterations());
    state.counters["detectionsPerRun"] = double(analysis.detections) / double(state.iterations());
    state.counters["allocationsPerBuffer"] = double(allocations) / double(std::max(analysis.buffers, 1L));
}

} // namespace

static void BM_CapturePathIrregularChunksSixtySeconds(benchmark::State& state)
{
    const std::vector<float>& audio = recording().audio;
    const std::vector<std::size_t>& chunks = recording().chunks;

    CaptureStream stream;
    Analysis analysis;
    const CaptureStream::Sink& sink = analysis.sink;
    auto runOnce = [&] {
        stream.reset({ rate, 1, AudioBuffer::SampleFormat::float32, 4 }, 4800);
        analysis.detector.reset();
        std::size_t at = 0;
        for (const std::size_t n : chunks) {
            stream.push(reinterpret_cast<const char*>(audio.data() + at), n * sizeof(float),
                1000.0 + double(at + n) / rate, sink);
            at += n;
        }
        stream.finish(sink);
    };
    measure(state, analysis, runOnce);
}
BENCHMARK(BM_CapturePathIrregularChunksSixtySeconds)->Unit(benchmark::kMillisecond);

static void BM_RecordFragmentsToDeliveriesSixtySeconds(benchmark::State& state)
{
    const std::vector<float>& audio = recording().audio;
    const std::vector<std::size_t>& chunks = recording().chunks;

    RecordReader reader;
    Analysis analysis;
    const CaptureStream::Sink& sink = analysis.sink;
    auto runOnce = [&] {
        reader.reset({ rate, 1, AudioBuffer::SampleFormat::float32, 4 }, 4800);
        analysis.detector.reset();
        LentFragments library;
        std::size_t at = 0;
        for (const std::size_t n : chunks) {
            library.at = audio.data() + at;
            library.whole = n;
            library.left = n;
            at += n;
            // The reader runs late by a varying amount, which the server's timing makes up for.
            library.age = double(n % 7) * 0.005;
            const double arrival = 1000.0 + double(at) / rate + library.age;
            reader.read(
                library, [arrival] { return arrival; }, sink);
        }
        reader.finish(sink);
    };
    measure(state, analysis, runOnce);
}
BENCHMARK(BM_RecordFragmentsToDeliveriesSixtySeconds)->Unit(benchmark::kMillisecond);
