// Shared by the Steam link's modules: the bound entry points, the fetched interfaces, callback and
// call-result objects, request ids and the Steam asynchronous event.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/steam/steam_api.h"
#include "platform/steam/steam_library.h"

struct SSteamInterfaces {
    ISteamUser* user = nullptr;
    ISteamFriends* friends = nullptr;
    ISteamUtils* utils = nullptr;
    ISteamMatchmaking* matchmaking = nullptr;
    ISteamUserStats* userStats = nullptr;
    ISteamApps* apps = nullptr;
    ISteamMatchmakingServers* matchmakingServers = nullptr;
    ISteamNetworking* networking = nullptr;
    ISteamRemoteStorage* remoteStorage = nullptr;
    ISteamScreenshots* screenshots = nullptr;
    ISteamHTTP* http = nullptr;
    ISteamUnifiedMessages* unifiedMessages = nullptr;
    ISteamController* controller = nullptr;
    ISteamUGC* ugc = nullptr;
    ISteamAppList* appList = nullptr;
    ISteamMusic* music = nullptr;
    ISteamMusicRemote* musicRemote = nullptr;
    ISteamHTMLSurface* htmlSurface = nullptr;
    ISteamInventory* inventory = nullptr;
    ISteamVideo* video = nullptr;

    void Clear() { *this = SSteamInterfaces{}; }
    // Fetches in the fixed order; false at the first that comes back null (or without a client).
    bool Init(ISteamClient* client, HSteamUser user, HSteamPipe pipe);
};

const SteamEntryPoints& Steam_Entry();
SSteamInterfaces& Steam_Interfaces();
// The next asynchronous request id, advancing the counter shared with HTTP requests.
int32_t Steam_TakeRequestId();
// Posts a finished map as the Steam asynchronous event (Other 69).
void Steam_PostEvent(int32_t map);
constexpr int32_t kSteamEventSubtype = 69;

// A callback object registered for its result's id for its whole life.
template <typename P>
class SteamCallback final : public CCallbackBase {
public:
    explicit SteamCallback(std::function<void(const P&)> fn) : m_fn(std::move(fn)) {
        m_iCallback = P::k_iCallback;
        if (Steam_Entry().registerCallback) Steam_Entry().registerCallback(this, P::k_iCallback);
    }
    ~SteamCallback() {
        if ((m_nCallbackFlags & k_ECallbackFlagsRegistered) && Steam_Entry().unregisterCallback)
            Steam_Entry().unregisterCallback(this);
    }
    void Run(void* param) override { m_fn(*static_cast<const P*>(param)); }
    void Run(void* param, bool, SteamAPICall_t) override { Run(param); }
    int32_t GetCallbackSizeBytes() override { return int32_t(sizeof(P)); }

private:
    std::function<void(const P&)> m_fn;
};

// Call-result holders: one live list so that a shutdown releases those still waiting.
class SteamCallResultBase : public CCallbackBase {
public:
    SteamCallResultBase();
    virtual ~SteamCallResultBase();
    // Binds to a call's handle, first releasing the one held; 0 binds nothing (no result will come).
    void Bind(SteamAPICall_t call);
    void Release();
    SteamAPICall_t Call() const { return m_call; }

protected:
    SteamAPICall_t m_call = 0;
};
// Frees every holder still alive (at shutdown, after which no result arrives).
void SteamCallResults_FreeAll();

// A holder for one call: the handler runs once and the holder is freed, unless the handler returns true
// (it bound the holder to a new call).
template <typename P>
class SteamCallResult final : public SteamCallResultBase {
public:
    using Handler = std::function<bool(SteamCallResult<P>& self, const P& result, bool ioFailure)>;
    explicit SteamCallResult(Handler fn) : m_fn(std::move(fn)) { m_iCallback = P::k_iCallback; }
    void Run(void* param) override { Run(param, false, m_call); }
    void Run(void* param, bool ioFailure, SteamAPICall_t call) override {
        if (call != m_call) return;
        m_call = 0;
        m_nCallbackFlags &= uint8_t(~k_ECallbackFlagsRegistered);
        if (!m_fn(*this, *static_cast<const P*>(param), ioFailure) && m_call == 0) delete this;
    }
    int32_t GetCallbackSizeBytes() override { return int32_t(sizeof(P)); }

private:
    Handler m_fn;
};

// Makes a holder for one call and binds it; with a zero handle the holder is freed at once.
template <typename P>
void Steam_BindOnce(SteamAPICall_t call, typename SteamCallResult<P>::Handler fn) {
    if (call == 0) return;
    auto* holder = new SteamCallResult<P>(std::move(fn));
    holder->Bind(call);
}

// Text from a fixed field of a result, never past its size.
std::string Steam_FieldText(const char* field, size_t size);

// Module routines.
void Steam_UserStats_Init();
void Steam_UserStats_Process();
void Steam_UserStats_Shutdown();
void Steam_RemoteStorage_Init();
void Steam_RemoteStorage_Shutdown();
void Steam_Screenshots_Init();
void Steam_Screenshots_Shutdown();
void Steam_Friends_Init();
void Steam_Friends_Shutdown();
void Steam_UGC_Init();
void Steam_UGC_Shutdown();
