/*
 * Passes each command on to one current sender, which is never null, so Mci_Send needs no check
 * before the call.
 */
#include "platform/mci/mci.h"

namespace {
// No CD device here: nothing is ever answered.
class NoDeviceSender final : public MciSender {
public:
    bool Send(const char*, char* reply, size_t size) override {
        if (reply && size > 0) reply[0] = '\0';
        return false;
    }
};

NoDeviceSender g_NoDevice;
MciSender* g_Sender = &g_NoDevice;
}  // namespace

// A null command reaches the sender as an empty text.
bool Mci_Send(const char* command, char* reply, size_t size) { return g_Sender->Send(command ? command : "", reply, size); }

void Mci_SetSender(MciSender* sender) { g_Sender = sender ? sender : &g_NoDevice; }
