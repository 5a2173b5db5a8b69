/*
 * Runs the finished asynchronous dialogs through a Sink: NewMap wraps a new script map for a
 * dialog to fill, and Dispatch gives its index to the callback, then destroys the map and its
 * wrapper. The callback must therefore take what it needs before it returns.
 */
#include "input/dialog_events.h"

#include <cstring>

#include "core/value.h"
#include "lib/ds_builtins.h"
#include "lib/ds_map.h"
#include "platform/dialogs/zenity.h"
#include "runner/dialogs.h"

namespace {

class DsResultMap : public IDialogResultMap {
public:
    DsResultMap() : index(DsMap_CreateFromPairs(0, nullptr)) {}
    void AddNumber(const char* key, double value) override { DsMap_AddRealDirect(index, key, value); }
    void AddString(const char* key, const char* value) override {
        DsMap_AddString(index, key, value);
        if (strcmp(key, "password") == 0) holdsPassword = true;
    }
    int32_t index;
    bool holdsPassword = false;
};

// Overwrites the password's text in place: the map holds the only copy.
void WipePassword(int32_t map) {
    CDS_Map* m = DsMap_Lookup(map);
    if (!m) return;
    RValue key;
    RValue_SetString(&key, "password");
    DsMapEntry* e = m->Find(key);
    RValue_SetUndefined(&key);
    // The callback may have removed the entry or given it a value of another kind, so both are
    // checked before the text is touched.
    if (!e || (e->value.kind & KIND_MASK) != VALUE_STRING || !e->value.pRefString) return;
    RefString* s = e->value.pRefString;
    if (s->text && s->length > 0) SecureWipe(s->text, size_t(s->length));
}

class Sink : public IDialogEventSink {
public:
    explicit Sink(void (*dispatch)(int subtype, int map)) : dispatch_(dispatch) {}
    IDialogResultMap* NewMap() override { return new DsResultMap; }
    void Dispatch(int subtype, IDialogResultMap* map) override {
        auto* m = static_cast<DsResultMap*>(map);
        if (dispatch_) dispatch_(subtype, m->index);
        // After the callback, which may read the password, and before the destroy, which would
        // free the text unwiped.
        if (m->holdsPassword) WipePassword(m->index);
        DsMap_Destroy(m->index);
        delete m;
    }

private:
    void (*dispatch_)(int subtype, int map);
};
}  // namespace

int DialogEvents_Process(void (*dispatch)(int subtype, int map)) {
    Sink sink(dispatch);
    return InputQuery_ProcessAsync(&sink);
}
