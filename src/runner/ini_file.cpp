/*
 * Parses INI text into a linked list of sections, each with its list of keys, then answers lookups
 * and edits and writes the lists back as text. Parse takes the text in m_text, loading the file
 * when there is none, and moves m_pos forward through ParseSection and ParseKey. New nodes go to
 * the front of their list, so of two with the same name the later one is found. Changes set
 * m_modified, and Flush replaces the file only while it is set.
 */
#include "runner/ini_file.h"
#include "core/memory_manager.h"
#include "core/game_files.h"
#include "runner/save_area.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {
char* CopyRange(const char* p, int64_t len) {
    char* s = static_cast<char*>(MemoryManager_Alloc(static_cast<size_t>(len) + 1, __FILE__, __LINE__, false));
    if (len > 0) std::memcpy(s, p, static_cast<size_t>(len));
    s[len] = 0;
    return s;
}
char* CopyText(const char* text) { return CopyRange(text ? text : "", text ? static_cast<int64_t>(std::strlen(text)) : 0); }

// Comment marks count as blank, so SkipBlank can pass over whole comments and ParseKey also trims
// the marks from the end of a key's name.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';' || c == '#'; }

void FreeKey(IniKey* k) {
    MemoryManager_Free(k->key);
    MemoryManager_Free(k->value);
    MemoryManager_Free(k);
}
void FreeSection(IniSection* s) {
    for (IniKey* k = s->keys; k;) {
        IniKey* next = k->next;
        FreeKey(k);
        k = next;
    }
    MemoryManager_Free(s->name);
    MemoryManager_Free(s);
}
// Unlinks and frees the first node of a list whose name (the field given) is `name`; false when none is.
template <typename Node, typename Drop>
bool RemoveNamed(Node** head, char* Node::*field, const char* name, Drop drop) {
    // Walking the links rather than the nodes lets the head be unlinked like any other node. A
    // duplicate further on stays and is found from then on.
    for (Node** link = head; *link; link = &(*link)->next) {
        if (std::strcmp((*link)->*field, name) == 0) {
            Node* n = *link;
            *link = n->next;
            drop(n);
            return true;
        }
    }
    return false;
}
IniSection* NewSection(char* name) {
    auto* s = static_cast<IniSection*>(MemoryManager_Alloc(sizeof(IniSection), __FILE__, __LINE__, true));
    s->name = name;
    return s;
}
IniKey* NewKey(char* key, char* value) {
    auto* k = static_cast<IniKey*>(MemoryManager_Alloc(sizeof(IniKey), __FILE__, __LINE__, true));
    k->key = key;
    k->value = value;
    return k;
}
}  // namespace

IniFile::IniFile(const char* fileName, bool loadNow) {
    if (fileName) m_fileName = CopyText(fileName);
    if (loadNow) ReadFile();
    Parse();
}

IniFile::IniFile() = default;

IniFile::~IniFile() {
    for (IniSection* s = m_sections; s;) {
        IniSection* next = s->next;
        FreeSection(s);
        s = next;
    }
    MemoryManager_Free(m_fileName);
    MemoryManager_Free(m_text);
}

bool IniFile::ReadFile() {
    if (!m_fileName) return false;
    int64_t length = 0;
    void* file = Support_ReadGameFile(m_fileName, &length);
    if (!file) return false;
    if (length > 0) {
        MemoryManager_Free(m_text);
        m_text = CopyRange(static_cast<const char*>(file), length);
        m_textLength = length;
    }
    MemoryManager_Free(file);
    return m_text != nullptr;
}

// Sections already held stay: the new ones go before them and hide older ones of the same name.
bool IniFile::OpenFromString(const char* text) {
    if (!text) return false;
    MemoryManager_Free(m_text);
    m_text = CopyText(text);
    m_textLength = static_cast<int64_t>(std::strlen(text));
    return Parse();
}

// Every scan below is bounded by the text length: the file's bytes are not terminated.
void IniFile::SkipBlank() {
    while (m_pos < m_textLength && IsBlank(m_text[m_pos])) {
        const char c = m_text[m_pos];
        if (c == ';' || c == '#') {
            while (m_pos < m_textLength && m_text[m_pos] != '\r' && m_text[m_pos] != '\n') ++m_pos;
            continue;
        }
        if (c == '\n') ++m_line;
        ++m_pos;
    }
}

// Skips ahead to the next '[', which drops keys that precede the first section. The name is kept
// as written between the brackets, spaces included.
IniSection* IniFile::ParseSection() {
    SkipBlank();
    while (m_pos < m_textLength && m_text[m_pos] != '[') ++m_pos;
    if (m_pos >= m_textLength) return nullptr;
    const int64_t start = m_pos + 1;
    int64_t end = start;
    while (end < m_textLength && m_text[end] != ']') ++end;
    if (end >= m_textLength) {
        m_pos = m_textLength;  // an unclosed header ends the document
        return nullptr;
    }
    m_pos = end + 1;
    return NewSection(CopyRange(m_text + start, end - start));
}

// Null has several causes, which Parse tells apart by m_pos: at '[' a section follows, at the end
// of the text parsing stops, and elsewhere a key was dropped and the next is tried.
IniKey* IniFile::ParseKey() {
    SkipBlank();
    if (m_pos >= m_textLength || m_text[m_pos] == '[') return nullptr;
    const int64_t start = m_pos;
    int64_t eq = start;
    while (eq < m_textLength && m_text[eq] != '=') ++eq;
    if (eq >= m_textLength) {
        m_pos = m_textLength;  // no '=' left: nothing more to parse
        return nullptr;
    }
    int64_t nameEnd = eq;
    while (nameEnd > start && IsBlank(m_text[nameEnd - 1])) --nameEnd;

    m_pos = eq + 1;
    const int64_t afterEq = m_pos;
    SkipBlank();
    // With a= on one line and b=2 on the next, SkipBlank has moved on to b; the line end it
    // crossed shows that a has no value, and the next call starts at b. An a= that ends the text
    // crosses none and is kept with an empty value.
    for (int64_t i = afterEq; i < m_pos; ++i)
        if (m_text[i] == '\r' || m_text[i] == '\n') return nullptr;  // empty value: key dropped

    int64_t vStart = m_pos, vEnd;
    // Quotes keep ';', '#' and outer spaces in the value: k="a;b" x gives a;b, and the rest of the
    // line is skipped. Without a closing quote the value ends at the line end.
    if (m_pos < m_textLength && (m_text[m_pos] == '"' || m_text[m_pos] == '\'')) {
        const char quote = m_text[m_pos];
        vStart = ++m_pos;
        while (m_pos < m_textLength && m_text[m_pos] != quote && m_text[m_pos] != '\r' && m_text[m_pos] != '\n')
            ++m_pos;
        vEnd = m_pos;
        if (m_pos < m_textLength && m_text[m_pos] == quote) {
            while (m_pos < m_textLength && m_text[m_pos] != '\r' && m_text[m_pos] != '\n') ++m_pos;
        }
    } else {
        // An unquoted value ends at a comment mark, so k = 5 ; x gives key k and value 5 after
        // trimming.
        while (m_pos < m_textLength && m_text[m_pos] != '\r' && m_text[m_pos] != '\n' && m_text[m_pos] != ';' &&
               m_text[m_pos] != '#')
            ++m_pos;
        vEnd = m_pos;
        while (vEnd > vStart && (m_text[vEnd - 1] == ' ' || m_text[vEnd - 1] == '\t')) --vEnd;
    }
    return NewKey(CopyRange(m_text + start, nameEnd - start), CopyRange(m_text + vStart, vEnd - vStart));
}

bool IniFile::Parse() {
    if (!m_text && !ReadFile()) return false;
    m_pos = 0;
    m_line = 0;
    // Skips a UTF-8 byte order mark; the casts are needed because a signed char would never equal
    // 0xEF.
    if (m_textLength > 2 && static_cast<unsigned char>(m_text[0]) == 0xEF &&
        static_cast<unsigned char>(m_text[1]) == 0xBB && static_cast<unsigned char>(m_text[2]) == 0xBF)
        m_pos = 3;
    IniSection* current = ParseSection();
    if (current) {
        current->next = m_sections;
        m_sections = current;
        while (m_pos < m_textLength) {
            if (IniKey* key = ParseKey()) {
                key->next = current->keys;
                current->keys = key;
            } else if (m_pos < m_textLength && m_text[m_pos] == '[') {
                IniSection* s = ParseSection();
                if (!s) break;
                s->next = m_sections;
                m_sections = s;
                current = s;
            }
        }
    }
    MemoryManager_Free(m_text);
    m_text = nullptr;
    m_textLength = 0;
    return true;
}

IniSection* IniFile::FindSection(const char* name) const {
    if (!name) return nullptr;
    for (IniSection* s = m_sections; s; s = s->next)
        if (std::strcmp(s->name, name) == 0) return s;
    return nullptr;
}

IniKey* IniFile::FindKey(const char* section, const char* key) const {
    IniSection* s = FindSection(section);
    if (!s || !key) return nullptr;
    for (IniKey* k = s->keys; k; k = k->next)
        if (std::strcmp(k->key, key) == 0) return k;
    return nullptr;
}

// The result is the key's own text, valid until the key is rewritten or freed. An empty value is
// returned as such; def stands in only for a missing key.
const char* IniFile::ReadString(const char* section, const char* key, const char* def) const {
    IniKey* k = FindKey(section, key);
    return k ? k->value : def;
}

int IniFile::ReadInt(const char* section, const char* key, int def) const {
    IniKey* k = FindKey(section, key);
    if (!k) return def;
    // Text without leading digits gives 0, not def, and 12abc gives 12. Where long is wider than
    // int, values outside the int range are clamped.
    long v = std::strtol(k->value, nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

bool IniFile::WriteString(const char* section, const char* key, const char* value) {
    m_modified = 1;
    // This section name is a command and is not stored. As m_modified is already set, its flush
    // writes whenever there is a file name.
    if (section && std::strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (key && value && std::strcmp(key, "INI_FILE_FLUSH") == 0 && std::strcmp(value, "NOW") == 0)
            MemoryManager_Free(Flush());
        return true;
    }
    if (!section || !key) return false;
    IniKey* k = FindKey(section, key);
    if (!k) {
        IniSection* s = FindSection(section);
        if (!s) {
            s = NewSection(CopyText(section));
            s->next = m_sections;
            m_sections = s;
        }
        // The value is filled in below, so new and existing keys share one path; a null value is
        // stored as an empty string.
        k = NewKey(CopyText(key), nullptr);
        k->next = s->keys;
        s->keys = k;
    }
    MemoryManager_Free(k->value);
    k->value = CopyText(value);
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key) {
    IniSection* s = FindSection(section);
    if (!s || !key || !RemoveNamed(&s->keys, &IniKey::key, key, FreeKey)) return false;
    m_modified = 1;
    return true;
}

bool IniFile::DeleteSection(const char* name) {
    if (!name || !RemoveNamed(&m_sections, &IniSection::name, name, FreeSection)) return false;
    m_modified = 1;
    return true;
}

// Must match byte for byte what Flush writes, as it sizes the buffer. Brackets and line end make
// 4; equals sign, quotes and line end make 5. Section a with k=1 gives 1+4 + 1+1+5 = 12.
int64_t IniFile::ComputeSize() const {
    int64_t size = 0;
    for (IniSection* s = m_sections; s; s = s->next) {
        size += static_cast<int64_t>(std::strlen(s->name)) + 4;
        for (IniKey* k = s->keys; k; k = k->next)
            size += static_cast<int64_t>(std::strlen(k->key) + std::strlen(k->value)) + 5;
    }
    return size;
}

// Returns the text whether or not the file is written, and the caller frees it. Sections and keys
// come out in list order, the last added first.
char* IniFile::Flush() {
    const int64_t size = ComputeSize();
    char* text = static_cast<char*>(MemoryManager_Alloc(static_cast<size_t>(size) + 1, __FILE__, __LINE__, false));
    char* o = text;
    auto put = [&o](const char* s) {
        const size_t n = std::strlen(s);
        std::memcpy(o, s, n);
        o += n;
    };
    for (IniSection* s = m_sections; s; s = s->next) {
        put("[");
        put(s->name);
        put("]\r\n");
        for (IniKey* k = s->keys; k; k = k->next) {
            put(k->key);
            // Quoting lets ';', '#' and outer spaces survive the next parse.
            put("=\"");
            put(k->value);
            put("\"\r\n");
        }
    }
    *o = 0;
    if (m_modified && m_fileName) {
        LoadSave_ReplaceFile(m_fileName, text, static_cast<size_t>(size));  // the result is not acted on
        m_modified = 0;
    }
    return text;
}
