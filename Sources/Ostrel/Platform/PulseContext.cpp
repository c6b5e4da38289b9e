/*
 * Keeps a server connection usable from several threads by pairing the library's loop lock with a
 * separate wait mutex. Calls enter through Lock, contextState turns the library's callbacks into
 * one atomic state, and signal wakes whoever waits on it. Waiting happens after the loop lock is
 * released, because the loop thread needs that lock to run the callbacks being waited for. A null
 * m_loop means the thread never started; connect and runOnThread then return false.
 */
#include "Platform/PulseContext.h"

#include <memory>

PulseContext::PulseContext(std::string clientName)
    : m_name(std::move(clientName))
{
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return;
    pa_threaded_mainloop_set_name(m_loop, "pimlox-pulse");
    if (pa_threaded_mainloop_start(m_loop) < 0) {
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }
}

PulseContext::~PulseContext()
{
    if (!m_loop)
        return;
    {
        Lock lock(*this);
        dropContext();
        m_onState = nullptr;
    }
    // The loop lock must be released by now: stopping joins the thread, which may need the lock to
    // finish.
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

PulseContext::Lock::Lock(PulseContext& pulse)
    : m_pulse(pulse)
{
    if (m_pulse.m_loop)
        pa_threaded_mainloop_lock(m_pulse.m_loop);
}

PulseContext::Lock::~Lock()
{
    if (m_pulse.m_loop)
        pa_threaded_mainloop_unlock(m_pulse.m_loop);
}

pa_mainloop_api* PulseContext::api() const
{
    return m_loop ? pa_threaded_mainloop_get_api(m_loop) : nullptr;
}

bool PulseContext::onThread() const
{
    return m_loop && pa_threaded_mainloop_in_thread(m_loop);
}

void PulseContext::setStateHandler(std::function<void(State)> handler)
{
    Lock lock(*this);
    m_onState = std::move(handler);
}

void PulseContext::signal()
{
    {
        // Taking the mutex, even for nothing, keeps a wake-up from falling between a waiter's
        // check of its condition and its going to sleep.
        std::lock_guard lock(m_waitMutex);
    }
    m_wake.notify_all();
}

void PulseContext::dropContext()
{
    if (!m_context)
        return;
    // Callbacks go first, so the disconnect cannot report a termination through contextState and
    // overwrite m_state.
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

bool PulseContext::connect(double seconds)
{
    if (!m_loop) {
        m_state = State::failed;
        return false;
    }
    {
        Lock lock(*this);
        const State now = m_state.load();
        if (now != State::ready && now != State::connecting) {
            dropContext();
            m_error = 0;
            m_context = pa_context_new(api(), m_name.c_str());
            if (!m_context) {
                m_state = State::failed;
                return false;
            }
            m_state = State::connecting;
            pa_context_set_state_callback(m_context, &PulseContext::contextState, this);
            // Never start a server of our own: the player's desktop owns its sound server.
            if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
                m_error = pa_context_errno(m_context);
                m_state = State::failed;
                dropContext();
                return false;
            }
        }
    }
    // A timeout leaves the attempt running in State::connecting: after connect(0.5) gives up on a
    // silent server, the next call waits for the same context instead of making another.
    waitUntil([this] { return m_state.load() != State::connecting; }, seconds);
    return m_state.load() == State::ready;
}

void PulseContext::contextState(pa_context* context, void* self)
{
    auto* pulse = static_cast<PulseContext*>(self);
    if (context != pulse->m_context)
        return;
    State next;
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        next = State::ready;
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        // Stored before the state, so a waiter that sees State::failed also finds its error
        // number.
        pulse->m_error = pa_context_errno(context);
        next = State::failed;
        break;
    default:
        // Intermediate steps of the handshake change nothing, so waiters sleep on until ready or
        // failed.
        return;
    }
    pulse->m_state = next;
    if (pulse->m_onState)
        pulse->m_onState(next);
    pulse->signal();
}

bool PulseContext::runOnThread(std::function<void()> work, double seconds)
{
    if (!m_loop)
        return false;
    struct Job
    {
        std::function<void()> work;
        std::atomic<bool> done { false };
        PulseContext* owner = nullptr;
    };
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    job->owner = this;
    {
        Lock lock(*this);
        // The callback owns a heap-held shared_ptr of its own, so the job outlives a caller that
        // has timed out.
        pa_mainloop_api_once(
            api(),
            [](pa_mainloop_api*, void* data) {
                auto* held = static_cast<std::shared_ptr<Job>*>(data);
                (*held)->work();
                (*held)->done = true;
                (*held)->owner->signal();
                delete held;
            },
            new std::shared_ptr<Job>(job));
    }
    // False after a timeout does not cancel the work: it may still run later, so whatever it
    // captures must live until then.
    return waitUntil([&] { return job->done.load(); }, seconds);
}
