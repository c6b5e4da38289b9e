// Helpers of the tests that capture from the private sound server: WAV files and paplay.
#pragma once

#include "TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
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

// What paplay reported of one playback.
struct Playback
{
    bool finished = false; // exit status 0
    // Times the player ran dry in the middle of the file: the sink played silence there, so the
    // signal heard was not the file. Told by paplay itself (-v): every underrun stops the stream
    // and the next data starts it again ("Stream started."); the one underrun at the end of the
    // file, once all was written, is followed by the drain instead and is not counted.
    int underruns = 0;
    QString log;
};

// Plays the file into the null sink with a low latency, keeping the event loop running.
inline Playback play(const std::string& path)
{
    Playback result;
    QProcess player;
    // 20 ms keeps the sink's periods short (so the monitor delivers steadily) while leaving the
    // player a margin: at 10 ms it runs dry now and then even on an idle machine.
    player.start(QStringLiteral("paplay"),
        { QStringLiteral("-v"), QStringLiteral("--latency-msec=20"), QStringLiteral("-d"), QStringLiteral("taps"),
            QString::fromStdString(path) });
    if (!player.waitForStarted(5000))
        return result;
    testsupport::spinUntil([&] { return player.state() == QProcess::NotRunning; }, 30000);
    result.finished = player.exitStatus() == QProcess::NormalExit && player.exitCode() == 0;
    result.log = QString::fromUtf8(player.readAllStandardError());
    result.underruns = int(std::max<qsizetype>(result.log.count(QStringLiteral("Stream started.")) - 1, 0));
    return result;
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
