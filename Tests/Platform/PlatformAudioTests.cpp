// Run-stable audio device ids and the microphone permission's stand-ins.
#include "Platform/AudioDevices.h"
#include "Platform/MicrophonePermission.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Covers two things that need no sound hardware: ids derived from source names, and the microphone
// permission. Ids are compared with each other and with zero, so no particular number is expected.
// The permission test first uses the system and fake objects directly, then goes through the
// shared instance, which outlives the test and so is reset at the end.
TEST(AudioDeviceIds, StableNonZeroAndDistinctPerSourceName)
{
    const std::uint32_t a = AudioDevices::idFor("alsa_input.usb-mic");
    const std::uint32_t b = AudioDevices::idFor("virtmic");
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(AudioDevices::idFor("alsa_input.usb-mic"), a);
    EXPECT_NE(AudioDevices::idFor(""), 0u);
}

TEST(MicrophonePermissionStandIns, SystemGrantsAndFakeAnswersOnAnyThread)
{
    SystemMicrophonePermission system;
    EXPECT_EQ(system.status(), MicrophonePermission::Status::authorized);
    bool granted = false;
    system.request([&](bool g) { granted = g; });
    EXPECT_TRUE(granted);

    FakeMicrophonePermission fake;
    EXPECT_EQ(fake.status(), MicrophonePermission::Status::notDetermined);
    // The flag is atomic because the callback runs on another thread. answeredOn can stay a plain
    // variable: it is written before the flag is stored and read after the flag is loaded.
    std::atomic<bool> answered { false };
    std::thread::id answeredOn;
    fake.request([&](bool g) {
        answeredOn = std::this_thread::get_id();
        // Inverted, so only a refusal sets the flag; a callback that never ran or was told true
        // leaves it false.
        answered = !g;
    });
    EXPECT_EQ(fake.pendingRequests(), 1);
    fake.answer(false, true);
    EXPECT_TRUE(answered);
    EXPECT_NE(answeredOn, std::this_thread::get_id());
    EXPECT_EQ(fake.status(), MicrophonePermission::Status::denied);
    EXPECT_EQ(fake.pendingRequests(), 0);

    auto installed = std::make_shared<FakeMicrophonePermission>(MicrophonePermission::Status::restricted);
    MicrophonePermission::setShared(installed);
    EXPECT_EQ(MicrophonePermission::shared()->status(), MicrophonePermission::Status::restricted);
    // Null brings back a default that reports authorized, so the restricted fake does not leak
    // into later tests.
    MicrophonePermission::setShared(nullptr);
    EXPECT_EQ(MicrophonePermission::shared()->status(), MicrophonePermission::Status::authorized);
}
