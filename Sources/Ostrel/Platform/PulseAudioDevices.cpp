/*
 * Keeps a list of the sound server's recording sources and serves it to callers on other threads.
 * A caller goes through ensureFresh(), which connects if needed and waits for m_listed to catch up
 * with m_changes. On the connection's thread, a ready state or a change notice raises m_changes
 * and calls requestListing(); its two answers gather in m_pending until partDone() publishes them
 * as m_listing under m_mutex and signals the waiters. When the connection is lost, the last list
 * stays readable for a limited time.
 */
#include "Platform/PulseAudioDevices.h"

#include <chrono>

namespace {

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

PulseAudioDevices::PulseAudioDevices()
    : m_pulse("Pimlox inputs")
{
    m_pulse.setStateHandler([this](PulseContext::State state) { stateChanged(state); });
}

PulseAudioDevices::~PulseAudioDevices()
{
    m_pulse.setStateHandler(nullptr);
}

bool PulseAudioDevices::ensureFresh()
{
    using State = PulseContext::State;
    State state = m_pulse.state();
    if (state == State::idle || state == State::failed) {
        bool attempt = false;
        {
            std::lock_guard lock(m_mutex);
            const double now = steadySeconds();
            // Checked and set under one lock, so of several callers arriving together one connects
            // and the others go on with the state as it is.
            if (now - m_lastAttempt >= retryGap) {
                m_lastAttempt = now;
                attempt = true;
            }
        }
        if (attempt)
            m_pulse.connect(waitSeconds);
    } else if (state == State::connecting) {
        m_pulse.waitUntil([this] { return m_pulse.state() != State::connecting; }, waitSeconds);
    }
    if (m_pulse.state() != State::ready)
        return false;
    // A change the server announced is in the list before anyone reads it.
    m_pulse.waitUntil(
        [this] { return m_listed.load() >= m_changes.load() || m_pulse.state() != State::ready; }, waitSeconds);
    return m_pulse.state() == State::ready;
}

std::vector<AudioDevices::Input> PulseAudioDevices::inputs()
{
    const bool connected = ensureFresh();
    std::lock_guard lock(m_mutex);
    if (!m_listing)
        return {};
    // With the server lost at second 100, a read at 129 still gets the old list and one at 130
    // gets nothing.
    if (!connected && (!m_lostAt || steadySeconds() - *m_lostAt >= restartGraceSeconds))
        return {};
    return m_listing->inputs;
}

std::uint32_t PulseAudioDevices::defaultInput()
{
    const bool connected = ensureFresh();
    std::string name;
    {
        std::lock_guard lock(m_mutex);
        if (!m_listing)
            return 0;
        if (!connected && (!m_lostAt || steadySeconds() - *m_lostAt >= restartGraceSeconds))
            return 0;
        name = m_listing->defaultSource;
    }
    return name.empty() ? 0 : idFor(name);
}

bool PulseAudioDevices::serverRunning()
{
    return ensureFresh();
}

void PulseAudioDevices::stateChanged(PulseContext::State state)
{
    // Answers still owed by the earlier connection are given up, or requestListing() would wait
    // for them forever.
    m_partsLeft = 0;
    m_listingAgain = false;
    if (state == PulseContext::State::ready) {
        pa_context* context = m_pulse.context();
        pa_context_set_subscribe_callback(context, &PulseAudioDevices::changed, this);
        const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER);
        if (pa_operation* op = pa_context_subscribe(context, mask, nullptr, nullptr))
            pa_operation_unref(op);
        // Counts as a change, so ensureFresh() waits for this connection's first list instead of
        // accepting the one from before.
        ++m_changes;
        requestListing();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        // Keeps the first moment of loss; failed reconnections must not extend the grace period.
        if (m_listing && !m_lostAt)
            m_lostAt = steadySeconds();
    }
    // No list is coming now, so the counters are levelled to release waiting callers.
    m_listed = m_changes.load();
    m_pulse.signal();
}

void PulseAudioDevices::requestListing()
{
    if (m_partsLeft > 0) {
        m_listingAgain = true;
        return;
    }
    pa_context* context = m_pulse.context();
    m_pending = {};
    // Set before the requests, because one that cannot be sent reports its part done at once.
    m_partsLeft = 2;
    // Both answers come after this point; the list they make follows every notice seen so far.
    m_pendingSerial = m_changes.load();
    if (pa_operation* op = pa_context_get_source_info_list(context, &PulseAudioDevices::sourceInfo, this))
        pa_operation_unref(op);
    else
        partDone();
    if (pa_operation* op = pa_context_get_server_info(context, &PulseAudioDevices::serverInfo, this))
        pa_operation_unref(op);
    else
        partDone();
}

void PulseAudioDevices::sourceInfo(pa_context* context, const pa_source_info* info, int eol, void* data)
{
    auto* self = static_cast<PulseAudioDevices*>(data);
    if (context != self->m_pulse.context())
        return;
    // Nonzero marks the end of the list or an error; either way this part is over.
    if (eol != 0) {
        self->partDone();
        return;
    }
    if (!info || !info->name || info->monitor_of_sink != PA_INVALID_INDEX || info->sample_spec.channels < 1)
        return;
    const std::string name = info->description && *info->description ? info->description : info->name;
    self->m_pending.inputs.push_back({ idFor(info->name), name, int(info->sample_spec.channels) });
}

void PulseAudioDevices::serverInfo(pa_context* context, const pa_server_info* info, void* data)
{
    auto* self = static_cast<PulseAudioDevices*>(data);
    if (context != self->m_pulse.context())
        return;
    if (info && info->default_source_name)
        self->m_pending.defaultSource = info->default_source_name;
    self->partDone();
}

void PulseAudioDevices::changed(pa_context* context, pa_subscription_event_type_t type, std::uint32_t, void* data)
{
    auto* self = static_cast<PulseAudioDevices*>(data);
    if (context != self->m_pulse.context())
        return;
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    if (facility != PA_SUBSCRIPTION_EVENT_SOURCE && facility != PA_SUBSCRIPTION_EVENT_SERVER)
        return;
    ++self->m_changes;
    self->requestListing();
}

void PulseAudioDevices::partDone()
{
    // The first test ignores an answer that arrives after stateChanged() has reset the count.
    if (m_partsLeft <= 0 || --m_partsLeft > 0)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_listing = m_pending;
        m_lostAt.reset();
    }
    // Uses the count from when the listing was requested: if notice 4 came during a listing begun
    // at 3, m_listed becomes 3 and callers wait for the repeat below.
    m_listed = m_pendingSerial;
    m_pulse.signal();
    if (m_listingAgain) {
        m_listingAgain = false;
        requestListing();
    }
}
