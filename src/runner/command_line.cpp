/*
 * Holds the command-line state of the process in one object, g_CommandLine, and turns tokens into
 * settings. A parse resets part of the settings, empties the parameter list, lets ApplyOptions
 * pull tokens from a TokenSource and then hands some switches on through PublishFlags. Text passes
 * through ReadToken and the shared token buffer, while an argument vector skips the tokenizer;
 * both ways record their tokens in the parameter list. BuildRelaunchCommandLine turns a stored
 * request or a -exit game into the argument vector of a following run. The save prefix is cached
 * in the same object, so its value depends on earlier calls.
 */
#include "runner/command_line.h"
#include "core/fresh_state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/code.h"
#include "core/console.h"
#include "core/runner_flags.h"
#include "platform/os/os_env.h"
#include "platform/os/os_files.h"
#include "core/script_object.h"
#include "core/vm_exec.h"
#include "runner/debug_overlay.h"
#include "runner/options.h"
#include "core/timing.h"

namespace {
CommandLineState g_CommandLine;
}  // namespace

const StartupSettings& Runner_StartupSettings() { return g_CommandLine.settings; }
const RelaunchRequest& CommandLine_Relaunch() { return g_CommandLine.relaunch; }
void CommandLine_SetSettings(const StartupSettings& settings) { g_CommandLine.settings = settings; }
void CommandLine_SetPhysicsAssertErrors(bool on) { g_CommandLine.settings.physicsAssertErrors = on; }
void CommandLine_SetRecordFile(const std::string& path) { g_CommandLine.settings.recordFile = path; }
void CommandLine_SetPlaybackFile(const std::string& path) { g_CommandLine.settings.playbackFile = path; }
void CommandLine_SetAudio(bool on) { g_CommandLine.settings.audio = on; }
// Path and flag are set together because BuildRelaunchCommandLine tests hasExitGame, not whether
// the path is empty.
void CommandLine_SetExitGame(const std::string& path) {
    g_CommandLine.settings.exitGame = path;
    g_CommandLine.settings.hasExitGame = true;
}
void CommandLine_RequestRelaunch(const RelaunchRequest& request) { g_CommandLine.relaunch = request; }
const std::string& Runner_GameFilePath() { return g_CommandLine.gameFilePath; }
void Runner_SetGameFilePath(const std::string& path) { g_CommandLine.gameFilePath = path; }

void CommandLine_ResetState() { State_MakeFresh(&g_CommandLine); }
// Returns a copy by value, token buffer included, so later changes to the live state do not reach
// it.
CommandLineState CommandLine_Copy() { return g_CommandLine; }
void CommandLine_Restore(const CommandLineState& state) { g_CommandLine = state; }

namespace {

size_t ReadToken(size_t position, const char* text, bool* got);

void AppendParameter(const char* token) {
    // Tokens past the limit are left out of the list only; ApplyOptions still sees them, so an
    // option in place 101 takes effect.
    if (int(g_CommandLine.parameters.size()) < kMaxParameters) g_CommandLine.parameters.emplace_back(token);
}

// A source of tokens: the command-line text through the tokenizer, or an argument vector.
class TokenSource {
public:
    // ApplyOptions works through this interface alone. A source must also add each token it yields
    // to the parameter list, since ApplyOptions does not do so.
    virtual ~TokenSource() = default;
    virtual bool Next(std::string* token) = 0;  // false at the end (nothing appended)
};

class TextTokens : public TokenSource {
public:
    explicit TextTokens(const char* text) : text_(text) {}
    bool Next(std::string* token) override {
        bool got = false;
        // ReadToken has already added the token to the parameter list, so nothing is appended
        // here. The text pointer is kept, not copied, and must stay valid during the parse.
        pos_ = ReadToken(pos_, text_, &got);
        if (!got) return false;
        *token = g_CommandLine.token;
        return true;
    }

private:
    const char* text_;
    size_t pos_ = 0;
};

class ArgTokens : public TokenSource {
public:
    explicit ArgTokens(const std::vector<std::string>& args) : args_(args) {}
    bool Next(std::string* token) override {
        if (i_ >= args_.size()) return false;
        *token = args_[i_++];
        // Cuts an element to 4,095 bytes, the same limit that the token buffer sets for text, so
        // both sources give equal tokens for long input.
        if (token->size() >= size_t(kTokenBufferSize)) token->resize(kTokenBufferSize - 1);
        AppendParameter(token->c_str());
        return true;
    }

private:
    // A reference, not a copy: the vector must outlive this object, as it does in
    // ParseCommandLineArgs.
    const std::vector<std::string>& args_;
    size_t i_ = 0;
};

// Clears only what must not carry over from one run to the next. Settings not named here, such as
// headless, steam or scriptTrace, keep their values from an earlier parse.
void ResetSettings() {
    StartupSettings& s = g_CommandLine.settings;
    DebugOverlay_SetFlags(0);
    s.extTrace = false;
    s.recordFile.clear();
    s.playbackFile.clear();
    Code_SetExecutionEnabled(true);
    s.audio = true;
    s.inAWindow = false;
}

// The switches other subsystems read through core/runner_flags.h.
void PublishFlags() {
    // These two are copied whether on or off, whereas the traces below are only ever switched on
    // from here.
    Runner_SetHeadless(g_CommandLine.settings.headless);
    Runner_SetNoErrors(g_CommandLine.settings.noErrors);
    // The interpreter's trace switches start afresh with each run; the settings carry them into a relaunch.
    if (g_CommandLine.settings.scriptTrace) VM_SetScriptTrace(true);
    if (g_CommandLine.settings.vmTrace) VM_SetTraceObjects(true);
}

void ApplyOptions(TokenSource& src) {
    StartupSettings& s = g_CommandLine.settings;
    std::string tok;
    // Takes the next token as an option's value whatever it looks like, even one with a leading
    // dash. At the end of the tokens the value is "", which atoi reads as 0.
    auto arg = [&src]() {
        std::string a;
        if (!src.Next(&a)) a.clear();
        return a;
    };
    while (src.Next(&tok)) {
        if (tok == "-debug") {
            // Order matters: the switch counts only while no game path is known. "-debug -game
            // a.win" turns it on, but "-game a.win -debug" does not, nor does a path kept from
            // earlier.
            if (g_CommandLine.gameFilePath.empty()) {
                DebugOverlay_SetFlags(OVERLAY_FPS);
                s.physicsAssertErrors = true;
            }
        } else if (tok == "-trace") s.scriptTrace = true;
        else if (tok == "-vmtrace") s.vmTrace = true;
        else if (tok == "-ext") s.extTrace = true;
        else if (tok == "-noerrors") s.noErrors = true;
        else if (tok == "-oldexec") Code_SetExecutionEnabled(false);
        else if (tok == "-noaudio") s.audio = false;
        else if (tok == "-inawindow") s.inAWindow = true;
        else if (tok == "-game") g_CommandLine.gameFilePath = arg();
        else if (tok == "-exit") { s.exitGame = arg(); s.hasExitGame = true; }
        else if (tok == "-dir") s.dir = arg();
        else if (tok == "-record") s.recordFile = arg();
        else if (tok == "-steam") s.steam = true;
        else if (tok == "-software") s.software = true;
        else if (tok == "-intel") { s.intel = true; s.intel2 = true; }
        else if (tok == "-audiodebug") DebugOverlay_SetFlag(OVERLAY_AUDIO, true);
        else if (tok == "-networkdebug") s.networkDebug = true;
        else if (tok == "-vanillaGFX") s.vanillaGFX = true;
        else if (tok == "-playback") s.playbackFile = arg();
        else if (tok == "-output") s.outputFile = arg();
        else if (tok == "-debugoutput") s.debugOutputFile = arg();
        else if (tok == "-headless") s.headless = true;
        else if (tok == "-profiledump") {
            // File and seconds are read in separate statements because each call to arg consumes a
            // token; the file has to come first.
            s.profileDumpFile = arg();
            s.profileDumpSeconds = atoi(arg().c_str());
        } else if (tok.rfind("tkplayer:", 0) == 0) {
            std::string a = tok.rfind("tkplayer://", 0) == 0 ? tok.substr(11) : tok.substr(9);
            if (!a.empty() && a.back() == '/') a.pop_back();
            s.launchArgs = a;
        } else if (tok == "-sleepmargin") {
            // A negative margin would make the coarse wait outlast the sleep: it reads as 0, as in options.ini.
            Timing_SetSleepMargin(std::max(0, atoi(arg().c_str())));
            s.sleepMarginGiven = true;
        } else if (tok == "-multivb") { s.vertexBufferGiven = true; s.vertexBufferMethod = 1; }
        else if (tok == "-novb") { s.vertexBufferGiven = true; s.vertexBufferMethod = 2; }
        else if (tok == "-compresstextures") s.compressTextures = true;
        else if (tok == "-manualvsync") s.manualVsync = true;
        else if (tok == "-nodirectinput") s.noDirectInput = true;
        // anything else is ignored and stays in the parameter list
    }
}
}  // namespace

int ParameterList_Count() { return int(g_CommandLine.parameters.size()); }
// The pointer belongs to the list and holds only until the list is cleared or grows.
const char* ParameterList_Get(int index) {
    return (index >= 0 && index < int(g_CommandLine.parameters.size())) ? g_CommandLine.parameters[index].c_str() : "";
}
void ParameterList_Clear() { g_CommandLine.parameters.clear(); }
const char* CommandLine_Token() { return g_CommandLine.token; }

namespace {
// Sets got to tell a real token from the end of the text, since a quoted empty string is also a
// token with no characters. The position must not lie beyond the terminating zero.
size_t ReadToken(size_t position, const char* text, bool* got) {
    *got = false;
    g_CommandLine.token[0] = 0;
    if (!text || !text[position]) return position;
    // Zero does not count as blank, so the skipping loop below stops at the end of the text.
    auto blank = [](unsigned char c) { return c >= 1 && c <= 32; };
    while (blank(static_cast<unsigned char>(text[position]))) ++position;
    if (!text[position]) return position;
    bool quoted = false;
    size_t n = 0;
    for (; text[position]; ++position) {
        const unsigned char c = static_cast<unsigned char>(text[position]);
        // Quotes are dropped and only switch blank handling, even inside a token: a"b c"d becomes
        // the single token ab cd. An unclosed quote runs to the end of the text.
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && blank(c)) break;
        // Bytes past the limit are dropped while the position moves on, so the tail of a long
        // token does not come back as another token.
        if (n < size_t(kTokenBufferSize - 1)) g_CommandLine.token[n++] = char(c);
    }
    g_CommandLine.token[n] = 0;
    AppendParameter(g_CommandLine.token);
    *got = true;
    return position;
}
}  // namespace

size_t NextCommandLineToken(size_t position, const char* text) {
    bool got;
    return ReadToken(position, text, &got);
}

void ParseCommandLine(const char* text) {
    ResetSettings();
    // A null text leaves the parameter list as it was and publishes no flags; only the reset has
    // happened by then.
    if (!text) return;
    g_CommandLine.parameters.clear();
    TextTokens src(text);
    ApplyOptions(src);
    PublishFlags();
}

void ParseCommandLineArgs(const std::vector<std::string>& args) {
    ResetSettings();
    g_CommandLine.parameters.clear();
    ArgTokens src(args);
    ApplyOptions(src);
    PublishFlags();
}

bool BuildRelaunchCommandLine(std::vector<std::string>* next) {
    next->clear();
    // A requested game goes before a -exit game. With target B and return game A the vector is
    // -game B -exit A; parsing it stores A, and the next call without a new request yields -game
    // A.
    if (!g_CommandLine.relaunch.playerTarget.empty()) {
        *next = {"-game", g_CommandLine.relaunch.playerTarget};
        if (!g_CommandLine.relaunch.playerReturnGame.empty()) {
            next->push_back("-exit");
            next->push_back(g_CommandLine.relaunch.playerReturnGame);
            printf("-game \"%s\" -exit \"%s\"\n", g_CommandLine.relaunch.playerTarget.c_str(),
                   g_CommandLine.relaunch.playerReturnGame.c_str());
        }
        Runner_SetLaunchedByPlayer(true);
        // The save folder must be taken over before the request is emptied on the next line.
        // Emptying it keeps the same request from starting a second run.
        g_CommandLine.savePrePend = g_CommandLine.relaunch.launchedSaveFolder;
        g_CommandLine.relaunch = RelaunchRequest{};
        return true;
    }
    if (g_CommandLine.settings.hasExitGame) {
        *next = {"-game", g_CommandLine.settings.exitGame};
        Runner_SetLaunchedByPlayer(false);
        g_CommandLine.relaunch.launchedSaveFolder.clear();
        g_CommandLine.settings.exitGame.clear();
        // Cleared so that the return happens once; a further call finds neither a request nor an
        // exit game and returns false.
        g_CommandLine.settings.hasExitGame = false;
        g_CommandLine.savePrePend.clear();
        return true;
    }
    return false;
}

const std::string& GetProgramPath() { return OS_ProgramPath(); }

std::string DefaultGameFilePath() {
    const std::string& prog = GetProgramPath();
    const size_t slash = prog.rfind('/');
    if (slash == std::string::npos) return {};
    std::string path = prog.substr(0, slash + 1) + "data.win";
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return {};
    fclose(f);
    return path;
}

std::string MakeAbsolutePath(const std::string& path) {
    if (path.empty()) return path;
    std::error_code ec;
    // Works without throwing: on an error the path comes back unchanged. With /home/x as the
    // current folder, "a/../b.win" becomes "/home/x/b.win", by text alone and without following
    // links.
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec) return path;
    return p.lexically_normal().string();
}

std::string GetGameFolder() {
    const std::string& g = g_CommandLine.gameFilePath;
    size_t cut = g.rfind('/');
    // A backslash is looked for only when the path has no forward slash. "/g/data.win" gives
    // "/g/", and a path with neither separator gives "/".
    if (cut == std::string::npos) cut = g.rfind('\\');
    if (cut == std::string::npos) return "/";
    return g.substr(0, cut) + "/";
}

std::string GetSavePrePend(const char* gameName, bool roaming) {
    // The first non-empty prefix wins: later calls ignore both arguments until SavePrePend_Reset
    // or a relaunch changes it. This is how a folder set by BuildRelaunchCommandLine takes the
    // place of the game name.
    if (!g_CommandLine.savePrePend.empty()) return g_CommandLine.savePrePend;
    if (!gameName || !*gameName) return g_CommandLine.savePrePend;
    // The game name becomes one folder name inside the save area; never a path that leaves it.
    if (!strcmp(gameName, ".") || !strcmp(gameName, "..") || strchr(gameName, '/') || strchr(gameName, '\\'))
        return g_CommandLine.savePrePend;
    const std::string base = OS_UserDataFolder(roaming);
    // Nothing is cached when no base folder is found, so a later call tries again.
    if (base.empty()) return g_CommandLine.savePrePend;
    g_CommandLine.savePrePend = base + "/" + gameName + "/";
    QuietConsole()->Output("SavePrePend = %s\n", g_CommandLine.savePrePend.c_str());
    return g_CommandLine.savePrePend;
}
void SavePrePend_Reset() { g_CommandLine.savePrePend.clear(); }
