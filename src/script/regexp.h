// RegExp objects over PCRE2 and the two stages of a pattern replace: the search from a byte position and
// the expansion of the replacement text. Patterns and subjects are UTF-8 bytes (no UTF mode), so every
// position here is a byte offset.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/builtin_handler.h"
#include "core/value.h"

class QDObjectBase;

// One pair of a match: [start, end), or unset for a group that did not take part.
struct RegExpPair {
    size_t start = 0;
    size_t end = 0;
    bool set = false;
};
// Pair 0 is the whole match, then the groups up to the highest-numbered one that took part.
struct RegExpMatch {
    std::vector<RegExpPair> pairs;
};

// Whether obj is a RegExp with a compiled pattern (RegExp.prototype has the class but no pattern).
bool JS_IsRegExp(const QDObjectBase* obj);
// A new RegExp from pattern and flags values (null: undefined); null with the constructor's error thrown.
QDObjectBase* JS_RegExp_Create(RValue* out, const RValue* pattern, const RValue* flags);
// The first match at or after start (a byte offset from 0 to length): true with its pairs. A PCRE2 error
// other than no match is printed on the debug console and ends the search as no match.
bool JS_RegExpFind(QDObjectBase* rx, const char* text, size_t length, size_t start, RegExpMatch* match);
// JS_RegExpFind that also keeps "lastIndex": the match's end, or 0 when there is none (-1 returned).
int64_t JS_RegExpSearch(QDObjectBase* rx, const char* text, size_t length, size_t start, RegExpMatch* match);
// Appends the replaced text of subject for the matches (in order, none overlapping, all at or after
// start): a template expanded with $$, $&, $`, $', $n and $nn, or the text of replacer's result for each
// match. Nothing is appended when there is no match.
void JS_ExpandReplacement(std::string* out, bool isFunction, const RValue* replacer, const RValue* subject,
                          size_t start, const std::vector<RegExpMatch>& matches);
void JS_RegExp_Init();
QD_BUILTIN(JS_RegExp_Exec);
