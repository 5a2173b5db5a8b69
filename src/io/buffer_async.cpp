/*
 * Collects save and load requests for buffers and runs their file work later as one queued
 * request. BufferAsync_Save and BufferAsync_Load put a node at the front of a list in g_Async;
 * outside a group the list is handed over at once, inside one it waits for BufferAsync_GroupEnd.
 * AsyncSaveLoad_Start moves the list into a request, whose poll reads or writes the files and
 * whose process function builds the event's map. The uses that loads hold travel with the nodes
 * and must be dropped once, while the buffers still exist.
 */
#include "io/buffer_async.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/builtin_handler.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "io/buffer.h"
#include "lib/ds_map.h"
#include "runner/async_queue.h"
#include "runner/save_area.h"
#include "core/fresh_state.h"

namespace {
struct SaveLoadNode {
    IBuffer* buffer = nullptr;  // a load's destination, holding one use of it
    std::string name;
    std::vector<uint8_t> data;  // a save's snapshot
    int64_t count = 0;
    int64_t offset = 0;
};

// Clearing the pointer lets this run twice over the same nodes, as it does when the poll has
// finished and the request is later destroyed. Save nodes have no buffer and are passed over.
void DropUses(std::vector<SaveLoadNode>& nodes) {
    for (SaveLoadNode& n : nodes)
        if (n.buffer) {
            n.buffer->DropUse();
            n.buffer = nullptr;
        }
}

struct GroupOptions {
    std::string subtitle, slotTitle;
    bool showDialog = false;
    int32_t savePadIndex = 0, saveSlotSize = 0, outOfSpaceMessage = 0, accountIndex = 0;
};

// An engaged group means one is open, even with an empty name, so the tests ask for the optional
// and not for its text.
struct BufferAsyncState {
    std::vector<SaveLoadNode> saves, loads;  // newest first
    std::optional<std::string> group;
    GroupOptions options;
};
BufferAsyncState g_Async;

// Owns the nodes. The destructor covers a request destroyed before its poll has run, whose buffers
// could otherwise never be deleted.
struct ASYNC_SAVE_LOAD_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    ASYNC_SAVE_LOAD_REQ_CONTEXT(std::vector<SaveLoadNode> list, const char* groupName, bool isSave, bool isGroup);
    ~ASYNC_SAVE_LOAD_REQ_CONTEXT() override { DropUses(nodes); }
    std::vector<SaveLoadNode> nodes;
    std::string groupName;
    bool save;
    int32_t status = 1;
    int32_t error = 0;
    bool groupFlag;
};

int32_t AsyncSaveLoad_Process(HTTP_REQ_CONTEXT* record, void*, int32_t* outMap) {
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(record);
    const DsMapPair pairs[] = {
        {"id", double(r->requestId), nullptr}, {"status", double(r->status), nullptr}, {"error", double(r->error), nullptr}};
    *outMap = DsMap_CreateFromPairs(3, pairs);
    return 72;
}

// Save area first, then the bundle; null when neither has it.
uint8_t* ReadEither(const std::string& name, uint32_t* size) {
    if (LoadSave_SaveFileExists(name.c_str())) return LoadSave_ReadSaveFile(name.c_str(), size);
    if (LoadSave_BundleFileExists(name.c_str())) return LoadSave_ReadBundleFile(name.c_str(), size);
    return nullptr;
}

void AsyncSaveLoad_Poll(HTTP_REQ_CONTEXT* record) {
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(record);
    if (r->requestState == kAsyncComplete) return;
    for (SaveLoadNode& n : r->nodes) {
        // Each node is tried even after another has failed. With group default and name a.sav the
        // path is default/a.sav; a load that finds it in neither place then tries plain a.sav.
        const std::string path = r->groupName + "/" + n.name;
        if (r->save) {
            if (!LoadSave_WriteSaveFile(path.c_str(), n.data.data(), n.data.size())) r->status = 0;
            continue;
        }
        uint32_t size = 0;
        uint8_t* block = ReadEither(path, &size);
        if (!block) block = ReadEither(n.name, &size);
        if (!block) {
            r->status = 0;
            continue;
        }
        // Grown to fit, even a fixed buffer.
        IBuffer::CopyIn(n.buffer, block, size, 0, n.count, n.offset, true, false, false);
        QD_FREE(block);
    }
    // Done before the event is performed, so that its script can already delete the buffers just
    // loaded.
    DropUses(r->nodes);
    r->requestState = kAsyncComplete;
}

ASYNC_SAVE_LOAD_REQ_CONTEXT::ASYNC_SAVE_LOAD_REQ_CONTEXT(std::vector<SaveLoadNode> list, const char* name, bool isSave,
                                                         bool isGroup)
    : HTTP_REQ_CONTEXT(nullptr, 0, AsyncSaveLoad_Process, nullptr, nullptr, false),
      nodes(std::move(list)), groupName(name), save(isSave), groupFlag(isGroup) {
    poll = AsyncSaveLoad_Poll;
}

// Takes the pending list by move and empties both lists, so the next request starts from nothing
// even when this one is refused.
int32_t AsyncSaveLoad_Start(bool save, const char* groupName, bool groupFlag) {
    std::vector<SaveLoadNode> nodes = std::move(save ? g_Async.saves : g_Async.loads);
    g_Async.saves.clear();
    g_Async.loads.clear();
    if (!save) {
        int inBundle = 0;
        for (const SaveLoadNode& n : nodes) {
            DebugConsole()->Output("LOAD: checking file %s\n", n.name.c_str());
            if (LoadSave_BundleFileExists(n.name.c_str())) ++inBundle;
        }
        DebugConsole()->Output("LOAD: numFiles %d, numBundleFiles %d\n", int(nodes.size()), inBundle);
        // Either none or all of the loads may be in the bundle: of three files, 0 or 3 found there
        // pass, 1 or 2 are refused. The names are looked up without the group's folder.
        if (inBundle > 0 && inBundle < int(nodes.size())) {
            // The nodes are plain local data by now and would vanish without giving their uses
            // back.
            DropUses(nodes);
            Error_Fatal("Do not mix buffer loads from bundle and savedata in one group.");
            return -1;
        }
    }
    // Held over the construction as well, because the constructor sets poll only after its base
    // class has been built; the id is read under the same lock.
    AsyncQueueLock hold;
    return (new ASYNC_SAVE_LOAD_REQ_CONTEXT(std::move(nodes), groupName, save, groupFlag))->requestId;
}
}  // namespace

int32_t BufferAsync_Save(int32_t buffer, const char* name, int64_t offset, int64_t size) {
    IBuffer* b = Buffer_Get(buffer);
    if (!b) {
        Error_Fatal("Illegal Buffer Index %d", buffer);
        return -1;
    }
    if (!g_Async.loads.empty()) Error_Fatal("mixing async save and loads in the same group");
    SaveLoadNode node;
    node.name = name ? name : "";
    // The snapshot is the part of the range that lies inside the buffer.
    const int64_t from = std::clamp<int64_t>(offset, 0, b->Size());
    // With 100 bytes, offset 90 and size 20 give bytes 90 to 99, offset -5 and size 20 give bytes
    // 0 to 14, and offset 200 gives none. The lower bound keeps the end from falling before the
    // start.
    const int64_t to = size > 0 ? std::clamp<int64_t>(offset + size, from, b->Size()) : from;
    node.data.assign(b->Data() + from, b->Data() + to);
    node.count = size;
    node.offset = offset;
    g_Async.saves.insert(g_Async.saves.begin(), std::move(node));
    if (g_Async.group) return -1;
    return AsyncSaveLoad_Start(true, "default", false);
}

int32_t BufferAsync_Load(int32_t buffer, const char* name, int64_t offset, int64_t size) {
    IBuffer* b = Buffer_Get(buffer);
    if (!b) {
        Error_Fatal("Illegal Buffer Index %d", buffer);
        return -1;
    }
    if (!g_Async.saves.empty()) {
        Error_Fatal("mixing async save and loads in the same group");
        return -1;
    }
    if (offset < 0 || offset > kBufferMaxSize) {
        Error_Fatal("Illegal Buffer Index %d", buffer);
        return -1;
    }
    SaveLoadNode node;
    node.buffer = b;
    // Taken only after the refusals above, so a refused load leaves no use behind.
    b->AddUse();
    node.name = name ? name : "";
    node.count = size;
    node.offset = offset;
    g_Async.loads.insert(g_Async.loads.begin(), std::move(node));
    if (g_Async.group) return -1;
    return AsyncSaveLoad_Start(false, "default", false);
}

void BufferAsync_GroupBegin(const char* name) {
    if (g_Async.group) {
        Error_Fatal("only one buffer group at a time");
        return;
    }
    const char* text = name ? name : "";
    // The name becomes the folder part of each file's path, where a slash would add another level.
    if (std::strpbrk(text, " \t\r\n\\/")) {
        Error_Fatal("Group name should not contain whitespace or slash characters.");
        return;
    }
    g_Async.group = text;
}

int32_t BufferAsync_GroupEnd() {
    if (!g_Async.group) {
        Error_Fatal("no matching buffer_group_begin");
        return -1;
    }
    int32_t id = -1;
    const std::string group = *g_Async.group;
    // All files of the group share one request and one id. An empty group is an error but is still
    // closed below.
    if (!g_Async.loads.empty()) id = AsyncSaveLoad_Start(false, group.c_str(), true);
    else if (!g_Async.saves.empty()) id = AsyncSaveLoad_Start(true, group.c_str(), true);
    else Error_Fatal("no content in group to save");
    g_Async.options.accountIndex = -1;
    g_Async.group.reset();
    return id;
}

int32_t BufferAsync_GroupOption(const char* name, const RValue& value) {
    const std::string option = name ? name : "";
    auto text = [&] {
        const char* t = BuiltinArgs{&value, 1}.Text();
        return std::string(t ? t : "");
    };
    if (option == "subtitle") return g_Async.options.subtitle = text(), 1;
    if (option == "slottitle") return g_Async.options.slotTitle = text(), 1;
    if (option == "showdialog") return g_Async.options.showDialog = BuiltinArgs{&value, 1}.Bool(), 1;
    if (option == "temprloc") {
        // Only a folder inside the save area or the temporary folder is let through.
        LoadSave_WhitelistTemporaryFolder(text().c_str());
        return 0;
    }
    if (option == "savepadindex") g_Async.options.savePadIndex = BuiltinArgs{&value, 1}.Int();
    else if (option == "saveslotsize") g_Async.options.saveSlotSize = BuiltinArgs{&value, 1}.Int();
    else if (option == "vita_outofspace_msg") g_Async.options.outOfSpaceMessage = BuiltinArgs{&value, 1}.Int();
    else if (option == "accountindex") g_Async.options.accountIndex = BuiltinArgs{&value, 1}.Int();
    else DebugConsole()->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option.c_str());
    return 0;
}

void BufferAsync_ResetState() {
    // The nodes hold plain pointers, so this comes before the lists are discarded and needs the
    // buffers to be still there. Requests already started keep their own nodes and are not
    // affected.
    DropUses(g_Async.loads);
    State_MakeFresh(&g_Async);
}
