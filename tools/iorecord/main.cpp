// iorecord: writes an input recording (the file the runner's -playback reads) from a text description.
//
//     iorecord STEPS.txt OUT.rec
//
// One line per game step ('#' starts a comment, blank lines are skipped); its words say what is held in
// that step: key=N (a virtual-key code 0-255), button=N (mouse button 1-3 of device 0), at=X,Y (the
// cursor in window pixels, kept until changed), wheel=up or wheel=down. Presses and releases follow
// from the step before; keyboard_key is the held key named last, keyboard_lastkey the key pressed last.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "input/io_recording.h"
#include "input/io_state.h"

namespace {
bool ParseInt(const std::string& s, int lo, int hi, int* out) {
    char* end = nullptr;
    const long v = strtol(s.c_str(), &end, 10);
    if (s.empty() || *end || v < lo || v > hi) return false;
    *out = int(v);
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: iorecord STEPS.txt OUT.rec\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        fprintf(stderr, "iorecord: cannot read %s\n", argv[1]);
        return 1;
    }
    FILE* out = fopen(argv[2], "wb");
    if (!out) {
        fprintf(stderr, "iorecord: cannot write %s\n", argv[2]);
        return 1;
    }
    static SIOState prev, cur;
    std::memset(&prev, 0, sizeof prev);
    int lastKey = 0, lastButton = 0, x = 0, y = 0, lineNo = 0;
    std::string line;
    while (std::getline(in, line)) {
        ++lineNo;
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string w;
        if (!(words >> std::ws) || words.peek() == EOF) continue;
        std::memset(&cur, 0, sizeof cur);
        int heldKey = 0, heldButton = 0;
        while (words >> w) {
            const size_t eq = w.find('=');
            const std::string name = w.substr(0, eq), value = eq == std::string::npos ? "" : w.substr(eq + 1);
            int n = 0;
            if (name == "key" && ParseInt(value, 0, 255, &n)) {
                cur.keyDown[n] = 1;
                heldKey = n;
            } else if (name == "button" && ParseInt(value, 1, 3, &n)) {
                cur.mouseDown[n - 1] = 1;
                heldButton = n;
            } else if (name == "at" && value.find(',') != std::string::npos &&
                       ParseInt(value.substr(0, value.find(',')), -32768, 32767, &x) &&
                       ParseInt(value.substr(value.find(',') + 1), -32768, 32767, &y)) {
            } else if (w == "wheel=up") {
                cur.wheelUp[0] = 1;
            } else if (w == "wheel=down") {
                cur.wheelDown[0] = 1;
            } else {
                fprintf(stderr, "iorecord: line %d: cannot read \"%s\"\n", lineNo, w.c_str());
                fclose(out);
                return 1;
            }
        }
        for (int k = 0; k < kIOKeyCount; ++k) {
            cur.keyPressed[k] = cur.keyDown[k] && !prev.keyDown[k];
            cur.keyReleased[k] = !cur.keyDown[k] && prev.keyDown[k];
            if (cur.keyPressed[k]) lastKey = k;
        }
        for (int b = 0; b < 3; ++b) {
            cur.mousePressed[b] = cur.mouseDown[b] && !prev.mouseDown[b];
            cur.mouseReleased[b] = !cur.mouseDown[b] && prev.mouseDown[b];
            if (cur.mousePressed[b]) lastButton = b + 1;
        }
        cur.keyboardKey = heldKey;
        cur.keyboardLastKey = lastKey;
        cur.mouseButton[0] = heldButton;
        cur.mouseLastButton[0] = lastButton;
        cur.windowX = x;
        cur.windowY = y;
        uint8_t bytes[kIOSnapshotSize];
        IO_EncodeSnapshot(cur, bytes);
        if (fwrite(bytes, 1, sizeof bytes, out) != sizeof bytes) {
            fprintf(stderr, "iorecord: cannot write %s\n", argv[2]);
            fclose(out);
            return 1;
        }
        prev = cur;
    }
    return fclose(out) == 0 ? 0 : 1;
}
