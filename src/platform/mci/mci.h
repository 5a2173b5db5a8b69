// The multimedia command interface as the CD built-ins use it: a command text in, a reply text out.
// This system has no CD audio device: the default sender answers every command with an empty reply
// and a failure, so the device reports no disc. Tests install a sender of their own.
#pragma once
#include <cstddef>

class MciSender {
public:
    virtual ~MciSender() = default;
    // Sends one command; the reply (at most size - 1 characters, ended) goes to `reply`. False on failure.
    virtual bool Send(const char* command, char* reply, size_t size) = 0;
};

// Sends through the installed sender (the device-less one when none is installed).
bool Mci_Send(const char* command, char* reply, size_t size);
// Installs a sender (null: the device-less one again); the caller keeps it alive while installed.
void Mci_SetSender(MciSender* sender);
