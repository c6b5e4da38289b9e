// A second input appears on the private sound server and becomes its default while the
// microphone listens: the capture stays on the input it names.
#include "Controller/AudioCapture.h"

#include "Platform/AudioDevices.h"
#include "PulseCaptureSupport.h"

#include <gtest/gtest.h>

namespace {

// The index of the source the server calls `name` (empty when there is none).
QString sourceIndex(const QString& name)
{
    for (const QString& line : pulsetest::pactl({ "list", "short", "sources" }).split('\n'))
        if (line.section('\t', 1, 1) == name)
            return line.section('\t', 0, 0);
    return {};
}

// The sources the clients' record streams record from, by source index (the remapped inputs'
// own streams from their masters left out).
QStringList recordingFrom()
{
    QStringList sources;
    for (const QString& line : pulsetest::pactl({ "list", "short", "source-outputs" }).split('\n'))
        if (line.section('\t', 3, 3) == "protocol-native.c")
            sources.append(line.section('\t', 1, 1));
    return sources;
}

} // namespace

TEST(PulseSecondInput, ANewDefaultInputLeavesTheCaptureOnTheSelectedOne)
{
    if (!pulsetest::serverUp())
        GTEST_SKIP() << "no private sound server";
    testsupport::app();
    const auto inputs = InputDevice::available();
    ASSERT_FALSE(inputs.empty());
    const InputDevice device = inputs.front();
    ASSERT_EQ(device.id, AudioDevices::idFor("virtmic"));

    std::vector<std::string> statuses, interruptions;
    std::vector<TapDetector::Detection> taps;
    int meters = 0;
    AudioCapture capture;
    capture.onStatus = [&](const std::string& s) { statuses.push_back(s); };
    capture.onInterrupted = [&](const std::string& s) { interruptions.push_back(s); };
    capture.onTap = [&](const TapDetector::Detection& d) { taps.push_back(d); };
    capture.onMeter = [&](double, double, double, double) { ++meters; };
    capture.start(device.id, -16);
    ASSERT_TRUE(testsupport::spinUntil([&] { return meters > 0; }, 5000)) << "no audio arrived";

    // Earbuds connecting: a new input, made the server's default.
    const QString sink = pulsetest::pactl({ "load-module", "module-null-sink", "sink_name=taps2" }).trimmed();
    const QString remap
        = pulsetest::pactl({ "load-module", "module-remap-source", "source_name=virtmic2", "master=taps2.monitor",
                               "source_properties=device.description=Second-Mic" })
              .trimmed();
    // Put the server back as the run set it up, whatever happens below.
    struct Restore
    {
        QString sink, remap;
        ~Restore()
        {
            pulsetest::pactl({ "set-default-source", "virtmic" });
            pulsetest::pactl({ "unload-module", remap });
            pulsetest::pactl({ "unload-module", sink });
        }
    } restore { sink, remap };
    ASSERT_TRUE(testsupport::spinUntil(
        [] {
            for (const InputDevice& d : InputDevice::available())
                if (d.name == "Second-Mic")
                    return true;
            return false;
        },
        3000))
        << "the second input was not listed";
    pulsetest::pactl({ "set-default-source", "virtmic2" });
    // The list learns of the new default from the server's change notice, which a busy machine
    // may read a little after pactl has returned.
    EXPECT_TRUE(testsupport::spinUntil(
        [] { return AudioDevices::shared()->defaultInput() == AudioDevices::idFor("virtmic2"); }, 3000))
        << "the new default input was not seen";
    testsupport::spinFor(1500);

    // Still the one capture stream, recording from the input named on the screen, and never restarted.
    EXPECT_EQ(recordingFrom(), QStringList { sourceIndex("virtmic") });
    EXPECT_EQ(statuses.size(), 1u) << statuses.back();
    EXPECT_TRUE(interruptions.empty());
    EXPECT_TRUE(capture.isActive());

    // A tap into the new default is not heard; one into the selected input is.
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("click.wav")).toStdString();
    auto samples = pulsetest::quietNoise(1.6);
    pulsetest::addClick(samples, 0.8);
    ASSERT_TRUE(pulsetest::writeWav(path, samples));
    QProcess other;
    other.start(QStringLiteral("paplay"),
        { QStringLiteral("--latency-msec=20"), QStringLiteral("-d"), QStringLiteral("taps2"),
            QString::fromStdString(path) });
    ASSERT_TRUE(other.waitForStarted(5000));
    testsupport::spinUntil([&] { return other.state() == QProcess::NotRunning; }, 10000);
    testsupport::spinFor(400);
    EXPECT_TRUE(taps.empty()) << "a tap played into the other input was detected";

    taps.clear();
    const pulsetest::Playback played = pulsetest::play(path);
    testsupport::spinFor(400);
    capture.stop();
    ASSERT_TRUE(played.finished) << played.log.toStdString();
    EXPECT_EQ(taps.size(), 1u) << "the tap played into the selected input";
    EXPECT_TRUE(interruptions.empty());
}
