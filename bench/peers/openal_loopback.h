// The peer of the mixer bench: OpenAL Soft (the system's libopenal) rendering voices through its
// loopback device (ALC_SOFT_loopback), called through its public API only. Its own file keeps OpenAL's
// headers away from the runner's audio library, whose names are the same.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace peer {

struct Voice {
    float x, y, z;
};

class OpenALLoopback {
public:
    OpenALLoopback();
    ~OpenALLoopback();
    // Stereo float output at `rate`; one looping mono 16-bit buffer at `bufferRate` per voice, placed
    // at the voice's position. False when OpenAL Soft cannot open a loopback device.
    bool Open(int rate, const std::vector<Voice>& voices, const std::vector<int16_t>& samples, int bufferRate);
    void Render(float* out, int frames);
    // Moves one voice's source (alSource3f, position).
    void Move(size_t voice, float x, float y, float z);

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace peer
