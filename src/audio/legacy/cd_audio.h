// Audio CD control through the multimedia command interface (platform/mci): each operation opens the
// "cdaudio" device again, checks for a disc and sends its commands; there is no state of its own.
#pragma once
#include <cstdint>

void Cd_Init();
bool Cd_Present();
int32_t Cd_Number();
bool Cd_Playing();
bool Cd_Paused();
int32_t Cd_Track();
int32_t Cd_Length();
int32_t Cd_TrackLength(int32_t track);
int32_t Cd_Position();
int32_t Cd_TrackPosition();
void Cd_Play(int32_t first, int32_t last);
void Cd_Stop();
void Cd_Pause();
void Cd_Resume();
void Cd_SetPosition(int32_t ms);
void Cd_SetTrackPosition(int32_t ms);
void Cd_OpenDoor();
void Cd_CloseDoor();
// Sends a game's own command text as it is and gives the reply (at most 255 characters; empty when the
// device answered nothing). This system's device-less sender answers every command with an empty reply.
void Cd_Command(const char* command, char* reply, int size);
// The position text "track:minutes:seconds" of a track and milliseconds into it.
void Cd_FormatTrackPosition(int32_t track, int32_t ms, char* out, int size);
