// Captured reads to whole 10 ms windows: carried remainders, their times, the stream's end and
// restarts; and the capture path (windows, levels, detector) over reads of irregular size.
#include "Platform/CaptureStream.h"

#include "CaptureSignals.h"
#include "Controller/AudioCapture.h"
#include "Controller/TapDetector.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace capturesignals;

// Time in seconds at which the first test sample is recorded. Expected times are this plus sample
// index / rate, so sample 960 at 48 kHz belongs to 1000.02.
constexpr double start = 1000.0;

// The last field is the size of one sample in bytes, not of a frame: the two-channel int16 test
// passes 2 there although its frames take 4 bytes.
CaptureStream::Format mono(double rate)
{
    return { rate, 1, AudioBuffer::SampleFormat::float32, 4 };
}

// A copy of one sink call, so a test can check samples and time after the push has returned.
struct Delivery
{
    std::uint32_t frames = 0;
    double start = 0;
    std::vector<float> samples; // channel 0
};

// The sink holds `out` by reference, so the vector must outlive it. Deliveries are appended in
// call order, which the tests rely on to see gaps and repeats.
CaptureStream::Sink recordInto(std::vector<Delivery>& out)
{
    return [&out](const AudioBuffer& buffer, double time) {
        Delivery d { buffer.frameLength, time, {} };
        // Frames are stepped by the buffer's stride; plane 0 alone is read, which is the whole
        // signal for the mono formats used with this sink.
        for (std::uint32_t j = 0; j < buffer.frameLength; ++j)
            d.samples.push_back(static_cast<const float*>(buffer.planes[0])[std::size_t(j) * buffer.stride]);
        out.push_back(std::move(d));
    };
}

// The capture path as the tap thread and the analysis queue run it, fed chunk by chunk; each
// chunk arrives when its last sample was recorded plus a lateness of up to `maxLateness`.
struct PathRun
{
    std::vector<TapDetector::Detection> taps;
    std::vector<std::uint32_t> deliveries;
};

// Pushes the chunks through one stream and one detector, so carried samples and detector state run
// on across chunk borders as in a live capture. The chunk sizes must not add up to more than
// `samples` holds, since they are used as offsets without a check.
PathRun runCapturePath(
    const std::vector<float>& samples, double rate, const std::vector<std::size_t>& chunks, double maxLateness = 0.0)
{
    PathRun run;
    CaptureStream stream;
    // A delivery may hold up to a tenth of a second: 4800 frames at 48 kHz, 4410 at 44.1 kHz.
    stream.reset(mono(rate), std::uint32_t(rate * 0.1));
    TapDetector detector;
    std::vector<AudioCapture::Levels> windows;
    const CaptureStream::Sink sink = [&](const AudioBuffer& buffer, double time) {
        run.deliveries.push_back(buffer.frameLength);
        AudioCapture::summarize(buffer, time, windows);
        for (const auto& w : windows)
            if (const auto hit = detector.process(w.peak, w.rms, w.time))
                run.taps.push_back(*hit);
    };
    // The fixed seed gives the same lateness sequence on every run, so a failure can be repeated.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> late(0.0, maxLateness);
    std::size_t at = 0;
    for (const std::size_t n : chunks) {
        // A chunk arrives when its last sample exists, hence `at + n`: 960 frames from index 0 at
        // 48 kHz arrive at 1000.02. The first chunk is kept punctual because the clock takes its
        // starting point from it; a late one would shift the times until an earlier arrival
        // corrected them.
        const double arrival = start + double(at + n) / rate + (at == 0 ? 0.0 : late(random));
        stream.push(reinterpret_cast<const char*>(samples.data() + at), n * sizeof(float), arrival, sink);
        at += n;
    }
    // Passes the samples still carried, less than a window, through the detector too.
    stream.finish(sink);
    return run;
}

} // namespace

TEST(CaptureStream, DeliversWholeWindowsInOrderWithTimesFromTheSampleCount)
{
    struct Case
    {
        double rate;
        std::uint32_t maxFrames;
        // The window is a hundredth of the rate, rounded down: 22050 gives 220, not 220.5.
        std::uint32_t window;
        // `maxFrames` rounded down to whole windows: 512 frames hold 12 windows of 40, so 480.
        std::uint32_t limit; // largest delivery
    };
    const Case cases[] = {
        { 48000, 4800, 480, 4800 },
        { 44100, 4410, 441, 4410 },
        { 22050, 2205, 220, 2200 }, // a tenth of a second is not whole windows here
        { 4000, 512, 40, 480 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        std::vector<float> samples(std::size_t(c.rate * 2));
        // Each sample holds its own index, which a float represents exactly at these lengths, so a
        // delivery's first value tells where in the input it came from.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(i);
        // Reads of every awkward size, one much larger than a delivery among them.
        auto chunks = irregularChunks(samples.size() - 3 * c.limit, c.window, 9);
        // The irregular chunks were made for a total shorter by this amount, so with it inserted
        // they cover the input exactly. Being three times the limit, it has to be split into
        // several deliveries.
        chunks.insert(chunks.begin() + 3, 3 * c.limit);
        CaptureStream stream;
        stream.reset(mono(c.rate), c.maxFrames);
        EXPECT_EQ(stream.windowFrames(), c.window);
        std::vector<Delivery> out;
        const auto sink = recordInto(out);
        std::size_t at = 0;
        for (const std::size_t n : chunks) {
            stream.push(reinterpret_cast<const char*>(samples.data() + at), n * sizeof(float),
                start + double(at + n) / c.rate, sink);
            at += n;
            // Whole windows are handed on within the push that completes them, so what stays
            // behind is less than one.
            EXPECT_LT(stream.carriedFrames(), c.window);
        }
        // `next` counts the frames delivered so far and is thereby the index the next delivery
        // must begin with and the offset its time is computed from.
        std::size_t next = 0;
        for (const Delivery& d : out) {
            ASSERT_GT(d.frames, 0u);
            EXPECT_EQ(d.frames % c.window, 0u);
            EXPECT_LE(d.frames, c.limit);
            EXPECT_EQ(d.samples.front(), float(next)) << "samples lost or repeated";
            EXPECT_NEAR(d.start, start + double(next) / c.rate, 1e-9);
            next += d.frames;
        }
        // No finish is called here, so the remainder is still carried; together with the
        // deliveries it must account for the whole input.
        EXPECT_EQ(next + stream.carriedFrames(), samples.size());
    }
}

TEST(CaptureStream, FramesSplitAcrossReadsAndInterleavedChannelsStayIntact)
{
    // Two 16-bit channels; reads end in the middle of a frame and in the middle of a sample.
    const double rate = 8000; // 80-frame windows
    // Left counts up and right counts down, so swapped channels or a slip by one byte would show
    // in the values. The 400 frames are five whole windows, so all arrive without a finish.
    std::vector<std::int16_t> interleaved;
    for (int j = 0; j < 400; ++j) {
        interleaved.push_back(std::int16_t(j));
        interleaved.push_back(std::int16_t(-j));
    }
    CaptureStream stream;
    stream.reset({ rate, 2, AudioBuffer::SampleFormat::int16, 2 }, 800);
    std::vector<std::int16_t> left, right;
    std::vector<double> starts;
    const CaptureStream::Sink sink = [&](const AudioBuffer& buffer, double time) {
        EXPECT_EQ(buffer.channelCount, 2u);
        EXPECT_EQ(buffer.stride, 2u);
        EXPECT_EQ(buffer.format, AudioBuffer::SampleFormat::int16);
        for (std::uint32_t j = 0; j < buffer.frameLength; ++j) {
            // Both planes point into interleaved data, the second one sample further on, so each
            // channel is read at every other sample.
            left.push_back(static_cast<const std::int16_t*>(buffer.planes[0])[j * 2]);
            right.push_back(static_cast<const std::int16_t*>(buffer.planes[1])[j * 2]);
        }
        starts.push_back(time);
    };
    const char* bytes = reinterpret_cast<const char*>(interleaved.data());
    const std::size_t total = interleaved.size() * 2;
    std::size_t at = 0;
    // The sizes add up to the 1600 bytes of input. The first read ends after 7 bytes, one frame
    // and three bytes, inside a right sample; the first six reach 994, which is 248 frames and a
    // left sample.
    for (const std::size_t n : { 7, 333, 1, 2, 250, 401, 606 }) {
        const std::size_t take = std::min(n, total - at);
        stream.push(bytes + at, take, start + double(at + take) / 4 / rate, sink);
        at += take;
    }
    ASSERT_EQ(at, total);
    ASSERT_EQ(left.size(), 400u);
    for (int j = 0; j < 400; ++j) {
        EXPECT_EQ(left[std::size_t(j)], j);
        EXPECT_EQ(right[std::size_t(j)], -j);
    }
}

TEST(CaptureStream, AnEndingStreamHandsOnItsShortLastWindowOnce)
{
    CaptureStream stream;
    stream.reset(mono(48000), 4800);
    std::vector<Delivery> out;
    const auto sink = recordInto(out);
    // 1000 frames are two windows of 480, delivered together as 960, and 40 left over.
    std::vector<float> samples(1000, 0.25f);
    stream.push(reinterpret_cast<const char*>(samples.data()), samples.size() * 4, start + 1000 / 48000.0, sink);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].frames, 960u);
    EXPECT_EQ(stream.carriedFrames(), 40u);
    stream.finish(sink);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].frames, 40u);
    EXPECT_NEAR(out[1].start, start + 960 / 48000.0, 1e-9);
    // Cut into windows, the tail is the one shorter window of the Part's rule.
    const auto windows = AudioCapture::summarize(
        AudioBuffer { AudioBuffer::SampleFormat::float32, 48000, 1, 40, 1, { out[1].samples.data() } }, 0);
    EXPECT_EQ(windows.size(), 1u);
    // The first finish emptied the carry, so a second one has nothing to hand on.
    stream.finish(sink);
    EXPECT_EQ(out.size(), 2u);
}

TEST(CaptureStream, ARestartOrAnotherFormatDropsWhatWasCarried)
{
    CaptureStream stream;
    stream.reset(mono(48000), 4800);
    std::vector<Delivery> out;
    const auto sink = recordInto(out);
    std::vector<float> old(700, 0.9f);
    // 700 frames give one window of 480 and leave 220 carried.
    stream.push(reinterpret_cast<const char*>(old.data()), old.size() * 4, start, sink);
    ASSERT_EQ(stream.carriedFrames(), 220u);

    // A source at another rate: its first window holds only its own samples, timed on a new clock.
    stream.reset(mono(44100), 4410);
    EXPECT_EQ(stream.carriedFrames(), 0u);
    std::vector<float> fresh(441, 0.1f);
    stream.push(reinterpret_cast<const char*>(fresh.data()), fresh.size() * 4, 2000.0, sink);
    // One delivery from before the reset and one after it. Had the 220 old frames been kept, the
    // new window would begin with 0.9 instead of 0.1.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].frames, 441u);
    EXPECT_EQ(out[1].samples, fresh);
    // 441 frames at 44.1 kHz last 10 ms, so a window arriving at 2000.0 began at 1999.99.
    EXPECT_NEAR(out[1].start, 2000.0 - 0.01, 1e-9);

    // The same format started again after a stop: nothing of before either.
    stream.push(reinterpret_cast<const char*>(fresh.data()), 100 * 4, 2000.5, sink);
    // The 100 frames just pushed are too few for a window and are still carried; the reset
    // discards them, so the finish below adds no delivery.
    stream.reset(mono(44100), 4410);
    stream.finish(sink);
    EXPECT_EQ(out.size(), 2u);
}

// Covers a stream before its first reset, a rate of zero and a channel count of zero. The 480
// samples would fill a window at 48 kHz, so silence here is not due to a short read.
TEST(CaptureStream, ReadsWithoutAUsableFormatDeliverNothing)
{
    CaptureStream stream;
    std::vector<Delivery> out;
    const auto sink = recordInto(out);
    const float samples[480] = {};
    stream.push(reinterpret_cast<const char*>(samples), sizeof samples, start, sink);
    stream.reset(mono(0), 4800);
    stream.push(reinterpret_cast<const char*>(samples), sizeof samples, start, sink);
    stream.reset({ 48000, 0, AudioBuffer::SampleFormat::float32, 4 }, 4800);
    stream.push(reinterpret_cast<const char*>(samples), sizeof samples, start, sink);
    stream.finish(sink);
    EXPECT_TRUE(out.empty());
}

TEST(CapturePath, SpeechAndSlowSwellsReadInIrregularChunksGiveNoTap)
{
    for (const double rate : { 48000.0, 44100.0 }) {
        const auto window = std::size_t(rate / 100);
        for (std::uint32_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, seed " << seed);
            // Noise, speech and chunk sizes all derive from the traced seed, so the rate and seed
            // in a failure message are enough to reproduce it.
            auto samples = roomNoise(24, rate, seed);
            addSpeech(samples, rate, 0.5, 16, seed);
            // Rising 33 dB per second from -50 dBFS, it reaches its ceiling of -1 dBFS after about
            // 1.5 s and holds there; the next one needs about 0.8 s.
            addSwell(samples, rate, 16.5, 19, 440, 33); // a swell like a rising hum
            addSwell(samples, rate, 19.5, 23.5, 180, 60); // a faster, lower one
            const PathRun run = runCapturePath(samples, rate, irregularChunks(samples.size(), window, seed), 0.004);
            EXPECT_TRUE(run.taps.empty()) << run.taps.size() << " false taps, first at "
                                          << (run.taps.empty() ? 0 : run.taps.front().time - start) << " s";
        }
    }
}

TEST(CapturePath, EachClickReadInIrregularChunksIsFoundOnceAtItsSampleTime)
{
    for (const double rate : { 48000.0, 44100.0 }) {
        const auto window = std::size_t(rate / 100);
        for (std::uint32_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, seed " << seed);
            auto samples = roomNoise(21, rate, seed);
            // A click every 0.4 to 0.7 s, at any phase of the windows.
            std::mt19937 random(seed);
            std::uniform_real_distribution<double> gap(0.4, 0.7);
            std::vector<std::size_t> clicks;
            // The start shifts by 1 ms per seed, and stopping at 20.5 leaves the last click half a
            // second of noise after it.
            for (double t = 0.5 + 0.001 * seed; t < 20.5; t += gap(random))
                clicks.push_back(addClick(samples, rate, t));
            // Deliveries come up to 15 ms late while the times below must match within a
            // microsecond, far less than one sample (about 21 at 48 kHz). Tap times therefore have
            // to follow the sample count, not the arrivals.
            const PathRun run = runCapturePath(samples, rate, irregularChunks(samples.size(), window, seed), 0.015);
            // Fatal on a mismatch, because the loop pairs taps and clicks by index; a missed or
            // doubled tap would shift all later pairs.
            ASSERT_EQ(run.taps.size(), clicks.size());
            for (std::size_t k = 0; k < clicks.size(); ++k)
                EXPECT_NEAR(run.taps[k].time, start + double(clicks[k]) / rate, 1e-6) << k;
        }
    }
}
