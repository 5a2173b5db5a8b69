// Carries the bytecode assembler's output (bytecode/lib/bytecode_asm.h) into the asset-file writer:
// the bytes, the argument word and locals, and the variable and function references whose chains
// the writer links.
#pragma once
#include "bytecode/lib/bytecode_asm.h"
#include "packer/lib/asset_writer.h"

namespace packer {

inline CodeSpec CodeSpecFromAssembled(const bytecode::AssembledCode& code) {
    CodeSpec spec;
    spec.name = code.name;
    spec.bytecode = code.bytes;
    spec.locals = code.locals;
    spec.argCount = uint16_t(code.argumentWord & 0x1FFF);
    spec.flags = uint16_t(code.argumentWord >> 13);
    for (const bytecode::CodeReference& r : code.variables) spec.varRefs.push_back({r.offset, r.name});
    for (const bytecode::CodeReference& r : code.functions) spec.funcRefs.push_back({r.offset, r.name});
    return spec;
}

// Adds assembled code to a writer. The strings of the tables are interned first and in order, so
// the string indices the assembler wrote are the STRG indices of the file; the local names of the
// code go into the FUNC code-locals table. Call it before anything else adds strings. Returns the
// code index, or -1 when the writer's string indices would not match the assembler's.
inline int AddAssembledCode(AssetWriter& writer, const bytecode::AssembledCode& code,
                            const bytecode::SymbolTables& tables) {
    for (size_t i = 0; i < tables.strings.size(); ++i)
        if (writer.StringIndex(tables.strings[i]) != uint32_t(i)) return -1;
    CodeSpec spec = CodeSpecFromAssembled(code);
    auto it = tables.locals.find(code.name);
    if (it != tables.locals.end())
        for (size_t i = 0; i < it->second.size(); ++i) spec.localNames.emplace_back(uint32_t(i), it->second[i]);
    return writer.AddCode(spec);
}

}  // namespace packer
