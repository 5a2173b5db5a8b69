// bytecode asm in.txt out.bin   assemble source text into a unit file
// bytecode dis in.bin           print the listing of a unit file
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bytecode/lib/bytecode_asm.h"

// Binary mode keeps the bytes of a unit file unchanged. An empty file still succeeds, with an
// empty string.
static bool ReadFile(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Exits with 0 on success, 1 when a file or its contents fail, and 2 when the command or its
// argument count fits neither form.
int main(int argc, char** argv) {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "asm" && argc == 4) {
        std::string source;
        if (!ReadFile(argv[2], source)) {
            fprintf(stderr, "bytecode: cannot read %s\n", argv[2]);
            return 1;
        }
        bytecode::SymbolTables tables;
        bytecode::AssembledCode code;
        std::string error;
        if (!bytecode::Assemble(source, tables, code, &error)) {
            fprintf(stderr, "%s:%s\n", argv[2], error.c_str());
            return 1;
        }
        std::vector<uint8_t> unit = bytecode::WriteUnit(code, tables);
        std::ofstream out(argv[3], std::ios::binary);
        out.write(reinterpret_cast<const char*>(unit.data()), std::streamsize(unit.size()));
        // One test covers a failed open as well, since writing to a stream that never opened
        // leaves it in a failed state.
        if (!out) {
            fprintf(stderr, "bytecode: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (cmd == "dis" && argc == 3) {
        std::string data;
        if (!ReadFile(argv[2], data)) {
            fprintf(stderr, "bytecode: cannot read %s\n", argv[2]);
            return 1;
        }
        // Both start empty: ReadUnit fills them from the unit, and Disassemble takes its names
        // from these same tables.
        bytecode::SymbolTables tables;
        bytecode::AssembledCode code;
        std::string error;
        if (!bytecode::ReadUnit(reinterpret_cast<const uint8_t*>(data.data()), data.size(), code, tables, &error)) {
            fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
            return 1;
        }
        fputs(bytecode::Disassemble(code, tables).c_str(), stdout);
        return 0;
    }
    fprintf(stderr, "usage: bytecode asm in.txt out.bin\n       bytecode dis in.bin\n");
    return 2;
}
