// Gamepads: parsing the public controller database with our parser beside SDL's own
// (SDL_GameControllerAddMappingsFromRW) on the same text; and one step's poll of twelve slots over SDL
// virtual joysticks beside a naive loop that reads the same joysticks' buttons, axes and hats.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "input/gamepad.h"
#include "input/gamepad_mapping.h"
#include "lib/ds_map.h"
#include "platform/pads/pads.h"

namespace {
// The text is read on the first call and kept for the whole process, so both parsers get the same
// bytes and file reading happens before their timed loops.
const std::string& Database() {
    static std::string text;
    if (text.empty()) {
        std::ifstream in(QD_TESTDATA_DIR "/gamecontrollerdb/gamecontrollerdb.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    return text;
}

// Only this process's lines reach the consoles; the benchmark's own are discarded.
class Quiet : public tagIConsole {
public:
    void Output(const char*, ...) override {}
};

// The static flag limits setup to one pass, whichever benchmark asks first. The driver variable
// has to be set before SDL_Init reads it, and the 0 keeps a value the user has already exported.
void StartSdl() {
    static bool started = false;
    if (started) return;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SDL_Init(SDL_INIT_GAMECONTROLLER);
    started = true;
}

void BM_ParseDatabaseOurs(benchmark::State& state) {
    const std::string& text = Database();
    Quiet quiet;
    tagIConsole* saved = MainConsole();
    // The previous console is put back after the loop because quiet lives on this function's
    // stack.
    Console_SetMain(&quiet);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Mapping_ParseText(text.data(), text.size()));
        // Freeing the parsed mappings stays outside the timing, so the figure covers the parse
        // alone and no pass starts with the previous one's mappings.
        state.PauseTiming();
        Mapping_FreeAll();
        state.ResumeTiming();
    }
    Console_SetMain(saved);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseDatabaseOurs)->Unit(benchmark::kMillisecond);

void BM_ParseDatabaseSdl(benchmark::State& state) {
    StartSdl();
    const std::string& text = Database();
    for (auto _ : state) {
        // The stream reads the static text in place. The 1 in the next call makes SDL close the
        // stream, so each pass opens a new one.
        SDL_RWops* rw = SDL_RWFromConstMem(text.data(), int(text.size()));
        benchmark::DoNotOptimize(SDL_GameControllerAddMappingsFromRW(rw, 1));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseDatabaseSdl)->Unit(benchmark::kMillisecond);

// Twelve virtual joysticks (4 axes, 16 buttons, 1 hat), attached once.
struct VirtualPads {
    std::vector<SDL_Joystick*> sticks;
    VirtualPads() {
        StartSdl();
        for (int i = 0; i < 12; ++i) {
            const int d = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 4, 16, 1);
            if (d < 0) break;
        }
    }
};
VirtualPads& Pads() {
    static VirtualPads p;
    return p;
}

void BM_PollTwelveSlots(benchmark::State& state) {
    Pads();
    Gamepads_SetDriver(nullptr);
    Gamepad_Init(true);
    for (auto _ : state) {
        Gamepad_Poll();
        // Each poll's event maps belong to the caller. Destroying them here keeps them from piling
        // up over the iterations, and the timing includes that cost.
        for (int32_t m : Gamepad_TakeSystemEvents()) DsMap_Destroy(m);
    }
    Gamepad_Shutdown();
    Gamepads_Shutdown();
}
BENCHMARK(BM_PollTwelveSlots)->Unit(benchmark::kMicrosecond);

void BM_PollNaiveSdlLoop(benchmark::State& state) {
    Pads();
    std::vector<SDL_Joystick*> open;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) open.push_back(SDL_JoystickOpen(i));
    // A virtual pad yields 16 + 4 + 1 = 21 values, so twelve fill 252 of the 288 places. Real
    // joysticks are opened too, hence the bound on k in each loop.
    std::vector<float> values(12 * 24);
    for (auto _ : state) {
        SDL_JoystickUpdate();
        size_t k = 0;
        for (SDL_Joystick* j : open) {
            for (int b = 0; b < SDL_JoystickNumButtons(j) && k < values.size(); ++b) values[k++] = SDL_JoystickGetButton(j, b);
            // Raw axes run from -32768 to 32767, so the quotient runs from -1.0 to just under 1.0.
            for (int a = 0; a < SDL_JoystickNumAxes(j) && k < values.size(); ++a) values[k++] = SDL_JoystickGetAxis(j, a) / 32768.0f;
            for (int h = 0; h < SDL_JoystickNumHats(j) && k < values.size(); ++h) values[k++] = SDL_JoystickGetHat(j, h);
            // A full array sends k back to 0, so further joysticks are still read and overwrite
            // earlier values.
            k = k % values.size();
        }
        benchmark::DoNotOptimize(values.data());
    }
    for (SDL_Joystick* j : open) SDL_JoystickClose(j);
}
BENCHMARK(BM_PollNaiveSdlLoop)->Unit(benchmark::kMicrosecond);
}  // namespace
