// The process-wide microphone permission and its test stand-in.
#include "Platform/MicrophonePermission.h"

#include <thread>

namespace {

// Guards which permission is installed, not the permission's own state.
std::mutex installedMutex;
std::shared_ptr<MicrophonePermission>& installed()
{
    static std::shared_ptr<MicrophonePermission> permission = std::make_shared<SystemMicrophonePermission>();
    return permission;
}

} // namespace

std::shared_ptr<MicrophonePermission> MicrophonePermission::shared()
{
    std::lock_guard lock(installedMutex);
    // Returns a shared copy, so a caller's permission stays alive when setShared() replaces it
    // meanwhile.
    return installed();
}

void MicrophonePermission::setShared(std::shared_ptr<MicrophonePermission> permission)
{
    std::lock_guard lock(installedMutex);
    installed() = permission ? std::move(permission) : std::make_shared<SystemMicrophonePermission>();
}

void SystemMicrophonePermission::request(std::function<void(bool granted)> answer)
{
    // The answer comes before request() returns, so callers must be ready for it by then.
    if (answer)
        answer(true);
}

MicrophonePermission::Status FakeMicrophonePermission::status() const
{
    std::lock_guard lock(m_mutex);
    return m_status;
}

void FakeMicrophonePermission::setStatus(Status status)
{
    std::lock_guard lock(m_mutex);
    m_status = status;
}

void FakeMicrophonePermission::request(std::function<void(bool granted)> answer)
{
    std::lock_guard lock(m_mutex);
    m_pending.push_back(std::move(answer));
}

int FakeMicrophonePermission::pendingRequests() const
{
    std::lock_guard lock(m_mutex);
    return int(m_pending.size());
}

void FakeMicrophonePermission::answer(bool granted, bool fromOtherThread)
{
    std::vector<std::function<void(bool)>> answers;
    {
        std::lock_guard lock(m_mutex);
        m_status = granted ? Status::authorized : Status::denied;
        // Taken out under the lock but called after it is released, so an answer may call status()
        // or request() without deadlock. A request made from inside an answer waits for the next
        // answer().
        answers.swap(m_pending);
    }
    auto deliver = [answers = std::move(answers), granted] {
        for (const auto& a : answers)
            if (a)
                a(granted);
    };
    // Joined at once, so in both cases every answer has run when this returns.
    if (fromOtherThread)
        std::thread(deliver).join();
    else
        deliver();
}
