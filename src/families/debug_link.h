// The debugger link: one TCP connection from a debugger that pauses, steps and resumes the game, reads
// its state and asks for its structure. Packets are the runner's debugger framing: a request is {u32
// kNetDebuggerMark, u32 44, u32 total size, u32 command} and its body; a reply {u32 mark, u32 total size,
// u32 command} and its body (the debug-symbol reply has no command word).
//
// The link is dormant in every normal run: Debug_InitRemoteInterface opens nothing. Only
// Debug_OpenLoopback (tests, and the runner when the environment asks for it at start-up) opens a server,
// on 127.0.0.1 alone at a port the system picks, with a token made for the session: after the login the
// client's first packet must be command 0 carrying that token as a string, or the connection is closed
// ("Debugger refused: wrong token\n" on the debug console). Nothing is served before it.
//
// Every number the client sends is checked: breakpoints only at instruction starts of a code entry's
// bytecode, array and object references only those the link handed out while the game was held, buffer,
// structure and instance ids through their tables, counts against the bytes the request holds. Bad input
// gets an in-band "missing" answer or no answer, never a read or write outside what the runner holds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class IBuffer;
class qdSocket;

// The packet of a command that the token opens.
constexpr uint32_t kDebugCommandToken = 0;

// Nothing: no normal run opens the link.
void Debug_InitRemoteInterface();
// Opens the server on 127.0.0.1 at a port the system picks; false when it cannot. The token a client must
// present and the port are handed back.
bool Debug_OpenLoopback(std::string* token, int32_t* port);
// Opens the link when the environment's QD_DEBUG_LINK names a file: "PORT TOKEN\n" is written there for
// the debugger (whole or not at all). True when the link is open.
bool Debug_OpenFromEnvironment();
// Once per frame at its end: polls the server, serves the packets, ends the server after a quit.
void Debug_Tick();
bool Debug_ServerOpen();
bool Debug_IsConnected();
// The game is held by the debugger: the frame loop skips the game step.
bool Debug_IsPaused();
// Frame pacing switched off by the debugger's frame-status flags.
bool Debug_PacingOff();
void Debug_SetPaused(bool paused);
// Frame pacing on or off (the frame-status flags; a disconnect switches it back on).
void Debug_SetPacing(bool on);
// A step of the mode (0 into, 1 over, 2 out) from where the running code stands; the game runs on.
void Debug_SetStep(int32_t mode);
// Holds the game in the pause loop while a debugger is connected (the error display's hold); true when
// the debugger asked for a step. Without a connected debugger it returns at once (false).
bool Debug_PauseLoop();
// The frame-rate samples of the ticks since the last take: the newer mode's (at most 128), or the
// truncated average of the sum (0 without samples); both start again.
std::vector<float> Debug_TakeFrameSamples();
int32_t Debug_TakeFrameRateAverage();
// The instance picked under the mouse while held (-1 none).
int32_t Debug_PickedInstance();
// Picks the first live instance of the running room, in list order, under the mouse (-1 none); the link
// does this at every tick while the game is held, and in the pause loop when the left button goes down.
void Debug_PickInstance();
// Around a modal dialog while a debugger is connected: a thread serves the link every 16 ms while the
// main thread waits in the dialog (the profiler is paused meanwhile). Stop joins it.
void Debug_StartPollThread();
void Debug_StopPollThread();
bool Debug_PollThreadRunning();
// The ping of a debugger that is still to log in: at every tick, at most every half second, "PingIP %s
// Port:%d\n" and, when the socket id names a socket of the network table, "TKS:Ping" with the data
// header sent from it over UDP ("---sent= %d\n" on the debug console). Nothing in the runner arms it;
// the address must be a numeric loopback address (false otherwise: the ping never leaves this machine).
bool Debug_ArmPing(int32_t socketId, const char* address, int32_t port);
bool Debug_PingArmed();
void Debug_PingIP();
// At the debugger's login: the ping's socket is destroyed ("DebuggerDestroyIPSocket %d\n") and the ping
// stops.
void Debug_DestroyPingSocket();
// The server and its connection closed; everything back to its start.
void DebugLink_ResetState();

// One packet of the connected debugger (the request's whole bytes): the reply, when there is one, is
// written into `reply` and sent on `socket` (none in tests: the reply stays in the buffer).
void ProcessDebugPacket(qdSocket* socket, IBuffer* reply, const uint8_t* request, size_t size);
