// Growable text (3/2 growth) in which compiled code and the script-object runtime build strings.
#pragma once
#include <cstdint>

struct RValue;

class TextBuilder {
public:
    TextBuilder() = default;
    ~TextBuilder();
    TextBuilder(const TextBuilder&) = delete;
    TextBuilder& operator=(const TextBuilder&) = delete;

    TextBuilder& Append(const char* text);   // null is ignored
    TextBuilder& AppendValue(const RValue& v);
    // The text so far (an empty text when none); the length is reset and the block kept for reuse.
    const char* Text();
    int32_t Length() const { return m_length; }

private:
    char* m_data = nullptr;
    int32_t m_capacity = 0;
    int32_t m_length = 0;
};
