// Record fragments as the client library lends them out, to whole windows: fragments of any size,
// holes the server left, one clock reading per read taken after the fragments were read, and the
// server's timing dating what was read when the library has it.
#include "Platform/RecordReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace {

// A stand-in for the library's record buffer: fragments to peek at and drop, in order.
struct Fragments
{
    struct Fragment
    {
        std::vector<float> samples;
        bool hole = false;
    };
    std::deque<Fragment> waiting;
    bool peeked = false;
    int drops = 0;
    int peeksWithoutDrop = 0;

    std::size_t readable() const
    {
        std::size_t bytes = 0;
        for (const Fragment& f : waiting)
            bytes += f.samples.size() * sizeof(float);
        return bytes;
    }
    bool peek(const void** data, std::size_t* size)
    {
        if (peeked)
            ++peeksWithoutDrop; // the library hands out the same fragment again
        if (waiting.empty()) {
            *data = nullptr;
            *size = 0;
            return true;
        }
        peeked = true;
        *data = waiting.front().hole ? nullptr : waiting.front().samples.data();
        *size = waiting.front().samples.size() * sizeof(float);
        return true;
    }
    void drop()
    {
        ASSERT_TRUE(peeked);
        waiting.pop_front();
        peeked = false;
        ++drops;
    }
};

constexpr double rate = 8000; // 80-frame windows

} // namespace

TEST(RecordReader, FragmentsOfAnySizeAndHolesBecomeWholeWindowsTimedFromTheSampleCount)
{
    RecordReader reader;
    reader.reset({ rate, 1, AudioBuffer::SampleFormat::float32, 4 }, 800);
    std::vector<float> heard;
    std::vector<double> starts;
    std::vector<std::uint32_t> sizes;
    const CaptureStream::Sink sink = [&](const AudioBuffer& buffer, double start) {
        starts.push_back(start);
        sizes.push_back(buffer.frameLength);
        for (std::uint32_t j = 0; j < buffer.frameLength; ++j)
            heard.push_back(static_cast<const float*>(buffer.planes[0])[j]);
    };
    Fragments library;
    float next = 1;
    auto fragment = [&](std::size_t frames, bool hole = false) {
        Fragments::Fragment f;
        f.hole = hole;
        for (std::size_t j = 0; j < frames; ++j)
            f.samples.push_back(hole ? 99.0f : next++);
        if (hole)
            next += float(frames);
        library.waiting.push_back(std::move(f));
    };
    int clockReads = 0;
    double now = 100.0;
    auto clock = [&] {
        ++clockReads;
        // The clock is read once the fragments are all copied.
        EXPECT_TRUE(library.waiting.empty());
        return now;
    };

    // Read 1: 130 frames in three fragments: one window goes out, 50 frames wait.
    fragment(30);
    fragment(70);
    fragment(30);
    reader.read(library, clock, sink);
    EXPECT_EQ(clockReads, 1);
    EXPECT_EQ(library.drops, 3);
    ASSERT_EQ(sizes, (std::vector<std::uint32_t> { 80 }));
    EXPECT_NEAR(starts[0], now - 130 / rate, 1e-9);
    EXPECT_EQ(reader.stream().carriedFrames(), 50u);

    // Read 2, 25 ms later: a 20-frame hole and 140 frames; the hole is silence of its length.
    now += 0.025;
    fragment(20, true);
    fragment(140);
    reader.read(library, clock, sink);
    EXPECT_EQ(clockReads, 2);
    ASSERT_EQ(sizes, (std::vector<std::uint32_t> { 80, 160 }));
    EXPECT_NEAR(starts[1], starts[0] + 80 / rate, 1e-9);
    EXPECT_EQ(reader.stream().carriedFrames(), 50u);

    // Nothing waiting: the read asks once, finds nothing, and delivers nothing.
    reader.read(library, clock, sink);
    EXPECT_EQ(sizes.size(), 2u);
    EXPECT_EQ(library.peeksWithoutDrop, 0);

    reader.finish(sink);
    ASSERT_EQ(sizes.back(), 50u);
    ASSERT_EQ(heard.size(), 290u);
    for (std::size_t j = 0; j < heard.size(); ++j) {
        const bool inHole = j >= 130 && j < 150;
        EXPECT_EQ(heard[j], inHole ? 0.0f : float(j + 1)) << j;
    }
}

TEST(RecordReader, AResetForgetsWhatTheLastStreamCarried)
{
    RecordReader reader;
    reader.reset({ rate, 1, AudioBuffer::SampleFormat::float32, 4 }, 800);
    Fragments library;
    library.waiting.push_back({ std::vector<float>(50, 0.5f), false });
    std::vector<std::uint32_t> sizes;
    const CaptureStream::Sink sink = [&](const AudioBuffer& buffer, double) { sizes.push_back(buffer.frameLength); };
    reader.read(
        library, [] { return 10.0; }, sink);
    EXPECT_EQ(reader.stream().carriedFrames(), 50u);
    reader.reset({ rate, 1, AudioBuffer::SampleFormat::float32, 4 }, 800);
    EXPECT_EQ(reader.stream().carriedFrames(), 0u);
    reader.finish(sink);
    EXPECT_TRUE(sizes.empty());
}

namespace {

// The library's record buffer with the server's timing: what was read so far dates the next
// sample to read, as long as the timing is known.
struct TimedFragments : Fragments
{
    double recordingStart = 0;
    double now = 0;
    std::size_t framesRead = 0;
    bool timed = false;

    void drop()
    {
        framesRead += waiting.front().samples.size();
        Fragments::drop();
    }
    std::optional<double> unreadAge() const
    {
        if (!timed)
            return std::nullopt;
        return now - (recordingStart + double(framesRead) / rate);
    }
};

} // namespace

TEST(RecordReader, ReadsRunningLateKeepTheIntervalsOfTheSamplesOnceTheServerTimesThem)
{
    // The server sends 20 ms fragments, each some time after it was recorded (or before, where
    // the source runs ahead of the clock, as the monitor of a sink does). The reader wakes late,
    // up to 116 ms, in bursts; for a second it is never less than 8 ms late, then at times right
    // on time: earlier than ever before, which on the clock alone moves every later time back.
    const double t0 = 500.0;
    const std::size_t fragmentFrames = 160;
    const double lateFirst[] = { 0.030, 0.035, 0.012, 0.008, 0.116, 0.060, 0.009, 0.008, 0.020, 0.041 };
    const double lateThen[] = { 0.030, 0.0, 0.012, 0.116, 0.060, 0.003, 0.0, 0.020, 0.041, 0.009 };
    const int untimedReads = 3; // before the first timing has come, the clock reading stands
    for (const double sentAfter : { 0.003, -0.011 }) {
        SCOPED_TRACE(sentAfter);

        RecordReader reader;
        reader.reset({ rate, 1, AudioBuffer::SampleFormat::float32, 4 }, 800);
        TimedFragments library;
        library.recordingStart = t0;
        std::size_t delivered = 0;
        std::vector<std::pair<std::size_t, double>> timedStarts; // first frame, time
        const CaptureStream::Sink sink = [&](const AudioBuffer& buffer, double start) {
            if (library.timed)
                timedStarts.emplace_back(delivered, start);
            delivered += buffer.frameLength;
        };
        std::size_t sent = 0;
        double wake = t0;
        for (int k = 0; k < 100; ++k) {
            const double late = k < 50 ? lateFirst[k % std::size(lateFirst)] : lateThen[k % std::size(lateThen)];
            wake = std::max(wake, t0 + 0.02 * (k + 1) + sentAfter + late);
            while (t0 + double(sent + fragmentFrames) / rate + sentAfter <= wake) {
                library.waiting.push_back({ std::vector<float>(fragmentFrames, 0.25f), false });
                sent += fragmentFrames;
            }
            library.now = wake;
            library.timed = k >= untimedReads;
            reader.read(
                library, [&] { return library.now; }, sink);
        }
        ASSERT_GT(timedStarts.size(), 40u);
        // Every window is as far from the first timed one as its samples are. Where the clock
        // readings came late, the times are those of the recording; where they came early they
        // stay as early, by less than the clock moves for.
        const auto [firstFrame, firstStart] = timedStarts.front();
        if (sentAfter > 0) {
            EXPECT_NEAR(firstStart, t0 + double(firstFrame) / rate, 1e-9);
        }
        for (const auto& [frame, start] : timedStarts)
            EXPECT_NEAR(start - firstStart, double(frame - firstFrame) / rate, 1e-9) << "frame " << frame;
    }
}
