// INI text (options.ini and the ini built-ins' documents): parsed, looked up, changed and written back.
#include <string>

#include "core/memory_manager.h"
#include "fuzz/fuzz_support.h"
#include "runner/ini_file.h"

// Looks up every parsed key by name, both as text and as a number, then edits the document and
// parses its flushed text afresh.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The copy supplies the terminating zero; input holding a zero byte is parsed only up to it.
    const std::string text(reinterpret_cast<const char*>(data), size);
    IniFile ini;
    if (!ini.OpenFromString(text.c_str())) return 0;
    for (IniSection* s = ini.m_sections; s; s = s->next)
        for (IniKey* k = s->keys; k; k = k->next) {
            ini.ReadString(s->name, k->key, "");
            ini.ReadInt(s->name, k->key, 0);
        }
    ini.WriteString("fuzz", "key", "value");
    ini.DeleteKey("fuzz", "missing");
    ini.ComputeSize();
    char* written = ini.Flush();
    if (written) {
        IniFile again;
        again.OpenFromString(written);
        // Flush hands over its buffer, so it is released here.
        QD_FREE(written);
    }
    return 0;
}
