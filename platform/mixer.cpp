/*
 * Reads and sets the default PulseAudio sink's volume on a 0-255 scale. A private Connection owns
 * a mainloop and a context and connects in its constructor. Each request is an asynchronous
 * operation whose callback fills a stack Answer while runUntil spins the loop until it is done or
 * the timeout passes. MixerVolume keeps one Connection and replaces it when the server has gone
 * away. It converts PulseAudio volumes to 0-65535 channel values, then to 0-255 by dividing by
 * 256.
 */
#include "platform/mixer.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace platform {
namespace {

constexpr const char* defaultSink = "@DEFAULT_SINK@";

// The mixer scale has 65535 as its loudest channel value; PulseAudio's normal volume is 0x10000.
int channelValue(pa_volume_t volume)
{
    // Boosted volumes above normal are capped at 65535, so read() never goes past 255; normal
    // 0x10000 maps to exactly 65535.
    return static_cast<int>(std::min(65535.0, std::round(volume * 65535.0 / PA_VOLUME_NORM)));
}

// The rounded inverse of channelValue: 255*256 = 65280 becomes 65281, which channelValue turns
// back into 65280, so read() after write(255) gives 255.
pa_volume_t paVolume(int channel)
{
    return static_cast<pa_volume_t>(std::lround(channel * static_cast<double>(PA_VOLUME_NORM) / 65535.0));
}

}  // namespace

class MixerVolume::Connection {
public:
    explicit Connection(std::chrono::milliseconds timeout) : m_timeout(timeout)
    {
        m_loop = pa_mainloop_new();
        // fail() frees what was already made, because the destructor does not run when a
        // constructor throws.
        if (!m_loop)
            fail();
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Lumbra5");
        // With NOAUTOSPAWN no server is started, so an absent server makes the connection fail
        // here.
        if (!m_context || pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            fail();
        // The wait stops on READY or on a failed or terminated state, and a timeout also ends it;
        // the check below tells these apart.
        const bool ready = runUntil([this] {
            const auto state = pa_context_get_state(m_context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        if (!ready || pa_context_get_state(m_context) != PA_CONTEXT_READY)
            fail();
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { release(); }

    std::chrono::milliseconds timeout() const { return m_timeout; }
    bool ready() const { return pa_context_get_state(m_context) == PA_CONTEXT_READY; }

    pa_cvolume sinkVolume()
    {
        struct Answer {
            bool done = false;
            bool found = false;
            pa_cvolume volume{};
        } answer;
        auto* operation = pa_context_get_sink_info_by_name(
            m_context, defaultSink,
            [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                auto* a = static_cast<Answer*>(data);
                if (info) {
                    a->volume = info->volume;
                    a->found = true;
                }
                // The callback runs once with the sink's info and once more with eol set. A
                // negative eol, for no such sink or an error, comes with a null info and leaves
                // found false.
                if (eol != 0)
                    a->done = true;
            },
            &answer);
        if (!finish(operation, answer.done) || !answer.found)
            throw std::runtime_error("The sound server gave no volume of its default output");
        return answer.volume;
    }

    void setSinkVolume(const pa_cvolume& volume)
    {
        struct Answer {
            bool done = false;
            bool success = false;
        } answer;
        auto* operation = pa_context_set_sink_volume_by_name(
            m_context, defaultSink, &volume,
            [](pa_context*, int success, void* data) {
                auto* a = static_cast<Answer*>(data);
                a->success = success != 0;
                a->done = true;
            },
            &answer);
        if (!finish(operation, answer.done) || !answer.success)
            throw std::runtime_error("The sound server did not take the volume");
    }

private:
    [[noreturn]] void fail()
    {
        release();
        throw std::runtime_error("Open Audio Device Failed");
    }

    void release()
    {
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        if (m_loop) {
            pa_mainloop_free(m_loop);
            m_loop = nullptr;
        }
    }

    // Runs the loop until `done` holds, the connection breaks or the time is up.
    template <typename Done>
    bool runUntil(Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + m_timeout;
        while (!done()) {
            // Each call gets its own full timeout, and the time left is passed to prepare in
            // microseconds, so the poll wakes by the deadline.
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            if (pa_mainloop_prepare(m_loop, static_cast<int>(left.count())) < 0 || pa_mainloop_poll(m_loop) < 0 ||
                pa_mainloop_dispatch(m_loop) < 0)
                return false;
        }
        return true;
    }

    // `done` is a reference, so the predicate sees the flag the callback sets during dispatch. The
    // wait also ends once the context stops being READY, which is how a vanished server shows up.
    bool finish(pa_operation* operation, const bool& done)
    {
        if (!operation)
            return false;
        const bool finished = runUntil([&] { return done || !ready(); }) && done;
        // Cancelling keeps the callback from writing into the caller's Answer after that stack
        // frame is gone.
        if (!finished)
            pa_operation_cancel(operation);
        pa_operation_unref(operation);
        return finished;
    }

    std::chrono::milliseconds m_timeout;
    pa_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
};

MixerVolume::MixerVolume(std::chrono::milliseconds timeout) : m_connection(std::make_unique<Connection>(timeout)) {}

MixerVolume::~MixerVolume() = default;

// Wrapping pa_cvolume lets the header declare sinkVolume() without PulseAudio's headers.
struct MixerVolume::Volume {
    pa_cvolume value;
};

MixerVolume::Volume MixerVolume::sinkVolume()
{
    // A context already known to be broken is replaced before asking. If the new connection fails,
    // make_unique throws before the assignment, and the old one stays.
    if (!m_connection->ready())
        m_connection = std::make_unique<Connection>(m_connection->timeout());
    try {
        return Volume{m_connection->sinkVolume()};
    } catch (const std::runtime_error&) {
        // The connection learns that its server went away only while it waits for an answer.
        if (m_connection->ready())
            throw;
    }
    // One retry on a fresh connection; a second failure reaches the caller.
    m_connection = std::make_unique<Connection>(m_connection->timeout());
    return Volume{m_connection->sinkVolume()};
}

int MixerVolume::read()
{
    const Volume volume = sinkVolume();
    // The loudest channel stands for the whole volume, and integer division maps 65535 to 255 and
    // 32769 to 128.
    return channelValue(pa_cvolume_max(&volume.value)) / 256;
}

void MixerVolume::write(int v)
{
    v = std::clamp(v, 0, 255);
    Volume volume = sinkVolume();
    if (v == channelValue(pa_cvolume_max(&volume.value)) / 256)
        return;
    // Every channel is scaled so the loudest gets the new value and the others keep their ratio to
    // it; 0 silences all.
    pa_cvolume_scale(&volume.value, paVolume(v * 256));
    m_connection->setSinkVolume(volume.value);
}

void MixerVolume::write(double v)
{
    if (std::isnan(v))
        return;
    // Clamping to -1..256 keeps the value inside int range for the conversion. write(int) then
    // brings -1 and 256 to 0 and 255.
    write(static_cast<int>(std::nearbyint(std::clamp(v, -1.0, 256.0))));
}

}  // namespace platform
