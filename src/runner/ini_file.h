// One INI document in memory. Sections and keys are kept newest first (so each load and
// save reverses their order) and lookups compare bytes exactly.
#pragma once
#include <cstdint>

struct IniKey {
    IniKey* next;
    char* key;
    char* value;
};

struct IniSection {
    IniSection* next;
    IniKey* keys;
    char* name;
};

class IniFile {
public:
    IniFile(const char* fileName, bool loadNow);
    IniFile();
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    bool OpenFromString(const char* text);
    IniSection* FindSection(const char* name) const;
    IniKey* FindKey(const char* section, const char* key) const;
    const char* ReadString(const char* section, const char* key, const char* def) const;
    int ReadInt(const char* section, const char* key, int def) const;
    bool WriteString(const char* section, const char* key, const char* value);
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* name);
    // A new zero-terminated text (memory manager) that the caller frees; writes the file when
    // the document is named and was modified.
    char* Flush();
    int64_t ComputeSize() const;

    char* m_fileName = nullptr;
    int64_t m_textLength = 0;
    IniSection* m_sections = nullptr;
    int64_t m_pos = 0;
    char* m_text = nullptr;
    int m_line = 0;
    uint8_t m_modified = 0;

private:
    bool Parse();
    bool ReadFile();
    void SkipBlank();
    IniSection* ParseSection();
    IniKey* ParseKey();
};
