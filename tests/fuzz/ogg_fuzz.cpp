// Ogg Vorbis data as a game's sounds carry it: decoded whole, and decoded as a looping streaming
// channel decodes its first block. Any input either decodes or is refused, never read past its end.
#include <string>
#include <vector>

#include "audio/engine/audio_engine.h"
#include "audio/engine/audio_ogg.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);  // exactly the input: reading past it is caught
    std::vector<int16_t> samples;
    int channels = 0, rate = 0;
    std::string error;
    Ogg_DecodeMemory(bytes.data(), bytes.size(), &samples, &channels, &rate, &error);
    CAudioSound sound;
    sound.compressed = 1;
    sound.audoEntry = bytes.data();
    sound.audoSize = uint32_t(bytes.size());
    for (bool loop : {false, true}) Ogg_DecodeFirstBlock(&sound, loop, &samples);
    sound.audoEntry = nullptr;
    return 0;
}
