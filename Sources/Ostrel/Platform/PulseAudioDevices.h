// The sound server's inputs: its sources that record (not the monitors of outputs), kept up to
// date by the server's change notices, and found again when the server comes back.
#pragma once

#include "Platform/AudioDevices.h"
#include "Platform/PulseContext.h"

#include <atomic>
#include <optional>

class PulseAudioDevices final : public AudioDevices
{
public:
    PulseAudioDevices();
    ~PulseAudioDevices() override;

    std::vector<Input> inputs() override;
    std::uint32_t defaultInput() override;
    bool serverRunning() override;

    // How long the inputs of a server that went away are still listed: a restarting server
    // comes back within it, and the player's selection must not be dropped for that.
    static constexpr double restartGraceSeconds = 30.0;
    // How long a caller waits at most for the server (connecting, or a list after a change).
    static constexpr double waitSeconds = 1.0;

private:
    struct Listing
    {
        std::vector<Input> inputs;
        std::string defaultSource;
    };

    // On the caller's thread: connects when not connected (at most every retryGap) and waits
    // for a list that follows the latest change.
    bool ensureFresh();
    // On the connection's thread.
    void stateChanged(PulseContext::State state);
    void requestListing();
    static void sourceInfo(pa_context*, const pa_source_info* info, int eol, void* self);
    static void serverInfo(pa_context*, const pa_server_info* info, void* self);
    static void changed(pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* self);
    void partDone();

    static constexpr double retryGap = 0.2;

    PulseContext m_pulse;
    // Filled on the connection's thread.
    Listing m_pending;
    int m_partsLeft = 0;
    bool m_listingAgain = false;
    std::uint64_t m_pendingSerial = 0;
    // The published list and when it was lost.
    std::mutex m_mutex;
    std::optional<Listing> m_listing;
    std::optional<double> m_lostAt;
    double m_lastAttempt = -1e9;
    std::atomic<std::uint64_t> m_changes { 0 }; // change notices seen
    std::atomic<std::uint64_t> m_listed { 0 }; // notices the published list follows
};
