/*
 * Drives an audio CD by sending text commands to the multimedia command interface and parsing the
 * short text replies. Apart from Cd_Command, the functions here share one reply buffer, which the
 * next Send overwrites, so a reply has to be parsed before anything more is sent. Queries open the
 * device and check for a disc first, and give 0 or false without one. Track positions rely on the
 * tmsf time format, so a function that switches to milliseconds switches back before it returns.
 */
#include "audio/legacy/cd_audio.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/mci/mci.h"

namespace {
// The device's replies are short: a mode word, a number or a tmsf position.
char g_Reply[20];

void Send(const char* command) { Mci_Send(command, g_Reply, sizeof g_Reply); }

// The leading decimal digits of a text, 0 when there are none.
int32_t Number(const char* text) {
    int64_t n = 0;
    // Stops once the limit is reached, so the 64-bit sum cannot overflow however long the text is:
    // 99999999999 ends after ten digits and is returned as 2147483647.
    for (const char* p = text; *p && isdigit(static_cast<unsigned char>(*p)) && n < 0x7FFFFFFF; ++p)
        n = n * 10 + (*p - '0');
    return int32_t(n > 0x7FFFFFFF ? 0x7FFFFFFF : n);
}

// The two characters at `at` of the reply read as a number; 0 when the reply is too short.
int32_t Field(int at) {
    if (strlen(g_Reply) < size_t(at) + 2) return 0;
    char two[3] = {g_Reply[at], g_Reply[at + 1], '\0'};
    return Number(two);
}

bool ReplyIs(const char* word) { return strcmp(g_Reply, word) == 0; }

bool PresentCheck() {
    // Cleared first, so that a "true" left by an earlier query cannot pass for a disc when the
    // sender writes nothing.
    g_Reply[0] = '\0';
    Send("open cdaudio");
    Send("status cdaudio media present");
    return ReplyIs("true");
}

// A length or position the device gives in milliseconds: the time format (set by `format`) is switched
// for the query and back to tracks after it; 0 without a disc.
int32_t MillisecondQuery(const char* format, const char* status) {
    Send(format);
    int32_t n = 0;
    if (PresentCheck()) {
        Send(status);
        n = Number(g_Reply);
    }
    // Sent without a disc too, because the format was already switched above.
    Send("set cdaudio time format tmsf wait");
    return n;
}
}  // namespace

void Cd_Command(const char* command, char* reply, int size) {
    if (!reply || size <= 0) return;
    memset(reply, 0, size_t(size));
    Mci_Send(command ? command : "", reply, size_t(size));
    // Ended whatever the sender wrote.
    reply[size - 1] = '\0';
}

void Cd_Init() {
    Send("close cdaudio");
    Send("open cdaudio");
}

bool Cd_Present() { return PresentCheck(); }

int32_t Cd_Number() {
    Send("open cdaudio");
    if (!PresentCheck()) return 0;
    Send("status cdaudio number of tracks");
    return Number(g_Reply);
}

bool Cd_Playing() {
    Send("open cdaudio");
    if (!PresentCheck()) return false;
    Send("status cdaudio mode");
    return ReplyIs("playing");
}

bool Cd_Paused() {
    Send("open cdaudio");
    if (!PresentCheck()) return false;
    Send("status cdaudio mode");
    // A stopped disc counts as paused as well.
    return ReplyIs("paused") || ReplyIs("stopped");
}

int32_t Cd_Track() {
    Send("open cdaudio");
    Send("set cdaudio time format tmsf wait");
    if (!PresentCheck()) return 0;
    Send("status cdaudio position");
    // A tmsf position such as "03:02:05:10" starts with the two-digit track, here 3.
    return Field(0);
}

int32_t Cd_Length() {
    Send("open cdaudio");
    return MillisecondQuery("set cdaudio time format ms wait", "status cdaudio length wait");
}

int32_t Cd_TrackLength(int32_t track) {
    Send("open cdaudio");
    if (track <= 0) return 0;
    Send("open cdaudio");
    if (!PresentCheck()) return 0;
    Send("status cdaudio number of tracks");
    // A track past the end of the disc gives 0 and no length query is sent for it.
    if (track > Number(g_Reply)) return 0;
    char command[256];
    snprintf(command, sizeof command, "status cdaudio length track %d", track);
    return MillisecondQuery("set cdaudio time format milliseconds wait", command);
}

int32_t Cd_Position() {
    Send("open cdaudio");
    return MillisecondQuery("set cdaudio time format milliseconds wait", "status cdaudio position");
}

int32_t Cd_TrackPosition() {
    Send("open cdaudio");
    Send("set cdaudio time format tmsf wait");
    if (!PresentCheck()) return 0;
    Send("status cdaudio position");
    const int32_t minutes = strlen(g_Reply) > 4 ? Field(3) : 0;
    const int32_t seconds = strlen(g_Reply) > 7 ? Field(6) : 0;
    // With "03:02:05:10" the minutes are 2 and the seconds 5, giving 125000; the frames are
    // dropped. A shorter reply counts its lacking fields as 0.
    return minutes * 60000 + seconds * 1000;
}

void Cd_Play(int32_t first, int32_t last) {
    if (!PresentCheck()) return;
    Send("set cdaudio time format tmsf wait");
    if (last < first) return;
    if (first <= 0) first = 1;
    char command[256];
    // The end is the start of the following track: tracks 2 to 4 of 12 send "from 2 to 5". When
    // the last track is included there is no following one, so the end is left out and the disc
    // plays out.
    if (last < Cd_Number()) snprintf(command, sizeof command, "play cdaudio from %d to %d", first, last + 1);
    else snprintf(command, sizeof command, "play cdaudio from %d", first);
    Send(command);
}

void Cd_Stop() {
    if (PresentCheck()) Send("stop cdaudio");
}

void Cd_Pause() {
    if (PresentCheck()) Send("pause cdaudio");
}

void Cd_Resume() {
    // A play command without a start goes on from the current position.
    if (PresentCheck()) Send("play cdaudio");
}

void Cd_SetPosition(int32_t ms) {
    if (!PresentCheck()) return;
    Send("set cdaudio time format milliseconds wait");
    char command[256];
    // Cd_Playing sends only open and status commands, so the millisecond format set above still
    // holds for this one. A disc that is not playing is moved without being started.
    snprintf(command, sizeof command, Cd_Playing() ? "play cdaudio from %d" : "seek cdaudio to %d", ms);
    Send(command);
    Send("set cdaudio time format tmsf");
}

void Cd_FormatTrackPosition(int32_t track, int32_t ms, char* out, int size) {
    // Track 3 and 125000 ms give "3:2:5"; what is left below a second is dropped.
    snprintf(out, size_t(size), "%d:%d:%d", track, ms / 60000, (ms % 60000) / 1000);
}

void Cd_SetTrackPosition(int32_t ms) {
    if (!PresentCheck()) return;
    const int32_t track = Cd_Track();
    if (track <= 0) return;
    char position[64];
    Cd_FormatTrackPosition(track, ms, position, sizeof position);
    Send("set cdaudio time format tmsf wait");
    char command[256];
    snprintf(command, sizeof command, "%s%s", Cd_Playing() ? "play cdaudio from " : "seek cdaudio to ", position);
    Send(command);
    Send("set cdaudio time format tmsf");
}

void Cd_OpenDoor() {
    // No disc check here, since the door must also work with an empty drive.
    Send("open cdaudio");
    Send("set cdaudio door open");
}

void Cd_CloseDoor() {
    Send("open cdaudio");
    Send("set cdaudio door closed");
}
