// The system volume on a 0-255 scale, over the default PulseAudio sink (PipeWire serves the same API).
#pragma once

#include <chrono>
#include <memory>

namespace platform {

// Not thread-safe: use it from one thread. Each call waits for the sound server at most `timeout`.
class MixerVolume {
public:
    // Throws std::runtime_error("Open Audio Device Failed") when no sound server answers.
    explicit MixerVolume(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    ~MixerVolume();
    MixerVolume(const MixerVolume&) = delete;
    MixerVolume& operator=(const MixerVolume&) = delete;

    // The louder channel of the default sink, 0-255 (normal volume is 255). A sound server that
    // restarted is connected to again; throws std::runtime_error when none answers.
    int read();
    // Limits v to 0-255; writes nothing when it equals read(), else sets the louder channel to v*256
    // keeping the balance.
    void write(int v);
    // Rounds to the nearest integer, halves to the even neighbour, then as write(int).
    void write(double v);

private:
    class Connection;
    // The default sink's volume; a sound server that went away (restarted) is connected to anew.
    struct Volume;
    Volume sinkVolume();

    std::unique_ptr<Connection> m_connection;
};

}  // namespace platform
