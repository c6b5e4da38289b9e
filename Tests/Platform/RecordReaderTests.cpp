// Record fragments as the client library lends them out, to whole windows: fragments of any size,
// holes the server left, one clock reading per read taken after the fragments were read.
#include "Platform/RecordReader.h"

#include <gtest/gtest.h>

#include <deque>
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
