// The user's permission to capture audio: its status and a request whose answer may come on any thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class MicrophonePermission {
public:
    enum class Status { notDetermined, restricted, denied, authorized };

    virtual ~MicrophonePermission() = default;
    [[nodiscard]] virtual Status status() const = 0;
    // Asks the user; `answer(granted)` is called once, on any thread, possibly before this returns.
    virtual void request(std::function<void(bool granted)> answer) = 0;

    // The process-wide permission: the system's unless a test installed another.
    static std::shared_ptr<MicrophonePermission> shared();
    // Installs a permission for the whole process (tests); nullptr puts the system's back.
    static void setShared(std::shared_ptr<MicrophonePermission> permission);
};

// Linux desktops let every program capture audio: always authorized.
class SystemMicrophonePermission final : public MicrophonePermission {
public:
    Status status() const override { return Status::authorized; }
    void request(std::function<void(bool granted)> answer) override;
};

// A permission whose status and answers a test decides.
class FakeMicrophonePermission final : public MicrophonePermission {
public:
    explicit FakeMicrophonePermission(Status status = Status::notDetermined) : m_status(status) {}
    Status status() const override;
    void setStatus(Status status);
    // Keeps the request until answer() is called.
    void request(std::function<void(bool granted)> answer) override;
    [[nodiscard]] int pendingRequests() const;
    // Answers every pending request; on a fresh thread when `fromOtherThread`, as the platform may.
    // A grant also sets the status to authorized, a refusal to denied.
    void answer(bool granted, bool fromOtherThread = false);

private:
    mutable std::mutex m_mutex;
    Status m_status;
    std::vector<std::function<void(bool)>> m_pending;
};
