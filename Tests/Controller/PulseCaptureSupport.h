// Helpers of the tests that capture from the private sound server: WAV files, their playback, the server itself.
#pragma once

#include "PulsePlayback.h"
#include "TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace pulsetest {

constexpr int rate = 44100; // the null sink's own rate: no resampling between file and capture

inline bool serverUp()
{
    return !qEnvironmentVariableIsEmpty("PIMLOX_TEST_PULSE");
}

// Quiet noise (about -50 dBFS) of the given length.
inline std::vector<float> quietNoise(double seconds, std::uint32_t seed = 7)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-0.003f, 0.003f);
    std::vector<float> samples(std::size_t(seconds * rate));
    for (float& s : samples)
        s = noise(random);
    return samples;
}

// A sharp click (a 4 ms decaying burst near full scale) at `offset` seconds.
inline void addClick(std::vector<float>& samples, double offset)
{
    const auto at = std::size_t(offset * rate);
    for (std::size_t k = 0; k < std::size_t(0.004 * rate) && at + k < samples.size(); ++k)
        samples[at + k] = float(0.8 * std::exp(-double(k) / 40.0) * ((k % 2) ? -1 : 1));
}

inline bool writeWav(const std::string& path, const std::vector<float>& samples)
{
    std::ofstream out(path, std::ios::binary);
    auto put32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = std::uint32_t(samples.size() * 2);
    out.write("RIFF", 4);
    put32(bytes + 36);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    out.write("data", 4);
    put32(bytes);
    for (float s : samples) {
        const float clamped = std::fmax(-1.0f, std::fmin(1.0f, s));
        put16(std::uint16_t(std::int16_t(clamped * 32767)));
    }
    return bool(out);
}

// A 16-bit PCM WAV file as written above: its format and its interleaved samples. Empty
// samples when the file is not one.
struct WavClip
{
    pa_sample_spec spec { PA_SAMPLE_S16LE, 0, 0 };
    std::vector<std::int16_t> samples;
};

inline WavClip readWav(const std::string& path)
{
    WavClip clip;
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto get = [&](std::size_t at, int size) {
        std::uint32_t v = 0;
        for (int k = 0; k < size && at + std::size_t(k) < bytes.size(); ++k)
            v |= std::uint32_t(std::uint8_t(bytes[at + std::size_t(k)])) << (8 * k);
        return v;
    };
    if (bytes.size() < 12 || std::string(bytes.data(), 4) != "RIFF" || std::string(bytes.data() + 8, 4) != "WAVE")
        return clip;
    bool pcm16 = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id(bytes.data() + at, 4);
        const std::size_t size = get(at + 4, 4);
        const std::size_t body = at + 8;
        if (size > bytes.size() - body)
            return {};
        if (id == "fmt " && size >= 16) {
            pcm16 = get(body, 2) == 1 && get(body + 14, 2) == 16;
            clip.spec.channels = std::uint8_t(std::min<std::uint32_t>(get(body + 2, 2), 255));
            clip.spec.rate = get(body + 4, 4);
        } else if (id == "data" && pcm16) {
            clip.samples.resize(size / 2);
            std::memcpy(clip.samples.data(), bytes.data() + body, clip.samples.size() * 2);
            return clip;
        }
        at = body + size + (size % 2);
    }
    return {};
}

// What one playback did.
struct Playback
{
    bool finished = false; // every sample was played
    // Times the sink found the clip's stream empty before its last sample and played silence:
    // the signal heard was not the file. Told by the server itself.
    int underruns = 0;
    QString log;
};

// The sink the tests play into.
inline std::string sink()
{
    const QString name = qEnvironmentVariable("PIMLOX_TEST_SINK");
    return name.isEmpty() ? "taps" : name.toStdString();
}

// A stretch of a playback in which the player itself does not run, as on a busy machine.
struct HoldUp
{
    int afterMs = 0; // from the start of the playback
    int forMs = 0;
};

// Plays the file into the sink, keeping the event loop running until it has been played. The
// server is handed the whole file first, so the playback does not depend on this program being
// scheduled in time.
inline Playback play(const std::string& path, std::optional<HoldUp> holdUp)
{
    Playback result;
    const WavClip clip = readWav(path);
    if (clip.samples.empty()) {
        result.log = QStringLiteral("not a 16-bit PCM WAV file: ") + QString::fromStdString(path);
        return result;
    }
    PulsePlayback playback;
    if (playback.start(sink(), clip.spec, clip.samples.data(), clip.samples.size() * sizeof(std::int16_t))) {
        const double seconds = double(clip.samples.size()) / clip.spec.channels / clip.spec.rate;
        const int timeoutMs = int(seconds * 1000) + 10000;
        std::thread stall;
        if (holdUp) {
            testsupport::spinFor(holdUp->afterMs);
            stall = std::thread([&playback, ms = holdUp->forMs] { playback.holdUp(std::chrono::milliseconds(ms)); });
        }
        testsupport::spinUntil([&] { return playback.done(); }, timeoutMs);
        if (stall.joinable())
            stall.join();
    }
    result.finished = playback.finished();
    result.underruns = playback.underruns();
    result.log = QString::fromStdString(playback.log());
    return result;
}

inline Playback play(const std::string& path)
{
    return play(path, std::nullopt);
}

inline QString pactl(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), arguments);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline bool serverAnswers()
{
    QProcess p;
    p.start(QStringLiteral("pactl"), { QStringLiteral("info") });
    return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Ends the private server (as a crash or a restart of the sound service would).
inline bool stopServer()
{
    pactl({ QStringLiteral("exit") });
    return testsupport::spinUntil([] { return !serverAnswers(); }, 5000);
}

// Starts the private server again as the test run set it up: the null sink and the virtual
// microphone from its monitor, the default input.
inline bool startServer()
{
    const int started = QProcess::execute(QStringLiteral("pulseaudio"),
        { QStringLiteral("-n"), QStringLiteral("--daemonize=yes"), QStringLiteral("--exit-idle-time=-1"),
            QStringLiteral("--log-target=stderr"), QStringLiteral("--log-level=error"),
            QStringLiteral("--load=module-native-protocol-unix"),
            QStringLiteral("--load=module-null-sink sink_name=taps") });
    if (started != 0 || !testsupport::spinUntil(serverAnswers, 5000))
        return false;
    pactl({ "load-module", "module-remap-source", "source_name=virtmic", "master=taps.monitor",
        "source_properties=device.description=Test-AirPods-Mic" });
    pactl({ "set-default-source", "virtmic" });
    return true;
}

} // namespace pulsetest
