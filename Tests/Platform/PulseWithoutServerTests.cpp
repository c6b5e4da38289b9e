// The sound server's inputs, capture engine and cues when no server answers: a missing server
// and one that accepts the connection but never replies. Nothing is listed, nothing starts,
// nothing fails, and every call comes back.
#include "Controller/AudioCapture.h"
#include "Platform/AudioDevices.h"
#include "Platform/PulseAudioDevices.h"
#include "Platform/PulseAudioEngine.h"
#include "Platform/SoundPlayer.h"

#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A socket that takes connections into its backlog and never says a word.
struct SilentServer
{
    int fd = -1;
    explicit SilentServer(const std::string& path)
    {
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~SilentServer()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

std::vector<std::uint8_t> shortClip()
{
    std::vector<std::uint8_t> wav = { 'R', 'I', 'F', 'F', 36 + 8, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16,
        0, 0, 0, 1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xac, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 8, 0, 0, 0 };
    wav.resize(wav.size() + 8, 0);
    return wav;
}

} // namespace

TEST(PulseWithoutServer, NothingIsListedNothingStartsAndNothingFails)
{
    testsupport::app();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string silentPath = dir.filePath(QStringLiteral("silent")).toStdString();
    SilentServer silent(silentPath);
    ASSERT_GE(silent.fd, 0);
    const std::string servers[]
        = { "unix:" + dir.filePath(QStringLiteral("missing")).toStdString(), "unix:" + silentPath };
    for (const std::string& server : servers) {
        SCOPED_TRACE(server);
        ::setenv("PULSE_SERVER", server.c_str(), 1);

        auto devices = std::make_shared<PulseAudioDevices>();
        EXPECT_TRUE(devices->inputs().empty());
        EXPECT_EQ(devices->defaultInput(), 0u);
        EXPECT_FALSE(devices->serverRunning());

        // The capture finds no input to start.
        AudioDevices::setShared(devices);
        AudioCapture capture;
        EXPECT_TRUE(InputDevice::available().empty());
        EXPECT_THROW(capture.start(AudioDevices::idFor("virtmic"), -16), AudioCapture::AudioError);
        EXPECT_FALSE(capture.isActive());
        AudioDevices::setShared(nullptr);

        PulseAudioEngine engine;
        EXPECT_NE(engine.selectDevice(AudioDevices::idFor("virtmic")), 0);
        EXPECT_EQ(engine.currentDevice(), std::nullopt);
        EXPECT_TRUE(engine.start().has_value());
        EXPECT_FALSE(engine.isRunning());
        engine.stop();

        auto cue = SoundPlayer::fromWav(shortClip());
        ASSERT_TRUE(cue);
        EXPECT_FALSE(cue->play());
        EXPECT_FALSE(cue->isPlaying());
        cue->stop();
    }
    ::unsetenv("PULSE_SERVER");
}
