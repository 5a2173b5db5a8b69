/*
 * Joins pieces of text in one owned block, which Append enlarges and AppendValue reaches through
 * Append. Text hands out that block and resets the length, so the next Append overwrites or frees
 * what the caller received.
 */
#include "core/text_builder.h"
#include "core/memory_manager.h"
#include "core/value_text.h"
#include <cstring>

TextBuilder::~TextBuilder() {
    if (m_data) QD_FREE(m_data);
}

TextBuilder& TextBuilder::Append(const char* text) {
    if (!text) return *this;
    const int64_t len = static_cast<int64_t>(strlen(text));
    if (static_cast<int64_t>(m_capacity) - m_length - 1 < len + 1) {
        int64_t cap = m_capacity == 0 ? (len + 1) * 3 / 2 : static_cast<int64_t>(m_capacity) * 3 / 2;
        if (cap - m_length - 1 < len + 1) cap = (m_length + len + 1) * 3 / 2;
        // An empty first text shows it: both formulas give 1, and this raises it to 2.
        if (cap < m_length + len + 2) cap = m_length + len + 2;  // 3/2 of a tiny size can still fall short
        char* block = static_cast<char*>(QD_ALLOC(static_cast<size_t>(cap), false));
        if (m_data) {
            memcpy(block, m_data, static_cast<size_t>(m_length) + 1);
            QD_FREE(m_data);
        }
        m_data = block;
        m_capacity = static_cast<int32_t>(cap);
    }
    memcpy(m_data + m_length, text, static_cast<size_t>(len) + 1);
    m_length += static_cast<int32_t>(len);
    return *this;
}

TextBuilder& TextBuilder::AppendValue(const RValue& v) {
    size_t cap = 256;
    char* start = static_cast<char*>(QD_ALLOC(cap, false));
    start[0] = 0;
    char* cursor = start;
    // Passing start and cap by address lets the block be replaced, so start is read again
    // afterwards.
    RValue_ToText(&cursor, &start, &cap, &v);
    Append(start);
    QD_FREE(start);
    return *this;
}

const char* TextBuilder::Text() {
    const char* t = m_length > 0 ? m_data : "";
    m_length = 0;
    return t;
}
