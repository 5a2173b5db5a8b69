// String built-ins over UTF-8 texts: positions and lengths count characters and start at 1; only the
// byte built-ins work on bytes. Every string result is a new string.
#pragma once
#include "core/builtin_handler.h"
#include <cstdint>
#include "lib/fn_math.h"

// 0-based character index of the first occurrence of needle in text; -1 when none or either is empty.
int32_t UTF8_IndexOf(const char* needle, const char* text);
// Frees *out, then sets it to a new text of at most count characters of text from character start
// (null when start is at or past the end).
void UTF8_Substring(char** out, const char* text, int32_t start, int32_t count);
// Replaces *out (may be null) by a new text of *out followed by text.
void String_AppendText(char** out, const char* text);
// *out becomes a new text: text with the first (or every, when all) occurrence of old replaced by repl.
// Occurrences never overlap and replacements are never searched again. Linear in the text's length.
void String_ReplaceText(char** out, const char* text, const char* old, const char* repl, bool all);
// Deletes count characters from 1-based position pos of a writable text, in place.
void String_DeleteChars(char* text, int32_t pos, int32_t count);

QD_BUILTIN(F_StringLength); QD_BUILTIN(F_StringByteLength); QD_BUILTIN(F_StringCharAt); QD_BUILTIN(F_StringOrdAt);
QD_BUILTIN(F_StringByteAt); QD_BUILTIN(F_StringSetByteAt); QD_BUILTIN(F_StringCopy); QD_BUILTIN(F_StringDelete);
QD_BUILTIN(F_StringInsert); QD_BUILTIN(F_StringPos); QD_BUILTIN(F_StringCount); QD_BUILTIN(F_StringReplace);
QD_BUILTIN(F_StringReplaceAll); QD_BUILTIN(F_StringRepeat); QD_BUILTIN(F_StringLower); QD_BUILTIN(F_StringUpper);
QD_BUILTIN(F_StringLetters); QD_BUILTIN(F_StringDigits); QD_BUILTIN(F_StringLettersDigits);
QD_BUILTIN(F_StringFormat); QD_BUILTIN(F_StringHashToNewline); QD_BUILTIN(F_Chr); QD_BUILTIN(F_AnsiChar);
QD_BUILTIN(F_Ord);
