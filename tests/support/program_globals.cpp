/*
 * Finds the program's own writable variables through the symbol table of the running executable
 * and tells which of them changed since a snapshot. ProgramGlobals_Take reads the ELF file and
 * stores each variable's name, address and bytes; ProgramGlobals_Refresh and
 * ProgramGlobals_Changed go back to those addresses in memory without the file. A snapshot
 * therefore holds good only inside the process that took it. When no symbol table is found the
 * snapshot is empty, and comparing an empty one reports no change.
 */
#include "support/program_globals.h"

#include <cxxabi.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {
// Names that belong to the test framework, the libraries the program links and the compiler's own
// bookkeeping, not to the program's state.
constexpr const char* kForeignPrefixes[] = {
    "testing::", "std::", "__gnu_cxx::", "__cxxabiv1::", "__", "_", ".", "guard variable", "typeinfo",
    "vtable", "VTT", "construction vtable", "stdin", "stdout", "stderr", "environ", "optarg", "optind",
    "opterr", "optopt", "completed.", "dtor_idx", "object.", "(anonymous namespace)::g_linked_ptr_mutex",
    "gtest", "FLAGS_gtest", "GTEST_FLAG",
};

// Expects a demangled name: mangled C++ symbols start with _Z, so raw ones would all match the "_"
// prefix. A prefix counts only at the very start of the name.
bool Foreign(const std::string& name) {
    if (name.find('@') != std::string::npos) return true;  // a copy of a shared library's variable
    for (const char* prefix : kForeignPrefixes)
        if (name.compare(0, strlen(prefix), prefix) == 0) return true;
    return false;
}

// A name that is not mangled, such as a C variable's, makes the demangler fail and comes back as
// it is. Otherwise the text is malloc'ed and has to be freed here.
std::string Demangle(const char* name) {
    int status = 0;
    char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || !text) return name;
    std::string out = text;
    free(text);
    return out;
}

// What to add to a symbol's value to get its address in memory: with a bias of 0x555555554000, the
// value 0x4010 lies at 0x555555558010. A program linked at a fixed address has a bias of 0.
uintptr_t LoadBias() {
    uintptr_t bias = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            *static_cast<uintptr_t*>(data) = info->dlpi_addr;
            return 1;  // the first entry is the program itself
        },
        &bias);
    return bias;
}

// The bytes of a variable as they are, past the sanitizer's view of its bounds (a symbol's size may take
// in the red zone the address sanitizer put after it).
__attribute__((no_sanitize_address)) void CopyBytes(uintptr_t address, size_t size, std::vector<uint8_t>* out) {
    out->resize(size);
    // Volatile keeps the compiler from turning the loop into a memcpy call, which the sanitizer
    // would check.
    const volatile uint8_t* p = reinterpret_cast<const volatile uint8_t*>(address);
    for (size_t i = 0; i < size; ++i) (*out)[i] = p[i];
}
}  // namespace

ProgramGlobalsSnapshot ProgramGlobals_Take() {
    ProgramGlobalsSnapshot snap;
    std::ifstream in("/proc/self/exe", std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < sizeof(Elf64_Ehdr)) return snap;
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(file.data());
    if (eh->e_shoff == 0 || eh->e_shoff + uint64_t(eh->e_shnum) * sizeof(Elf64_Shdr) > file.size()) return snap;
    const auto* sh = reinterpret_cast<const Elf64_Shdr*>(file.data() + eh->e_shoff);
    const char* shNames = file.data() + sh[eh->e_shstrndx].sh_offset;
    std::vector<bool> writable(eh->e_shnum, false);
    const Elf64_Shdr* symtab = nullptr;
    for (int i = 0; i < eh->e_shnum; ++i) {
        const char* name = shNames + sh[i].sh_name;
        // Only these two exact names count, so .data.rel.ro and the thread-local sections stay
        // out.
        writable[i] = strcmp(name, ".data") == 0 || strcmp(name, ".bss") == 0;
        if (sh[i].sh_type == SHT_SYMTAB) symtab = &sh[i];
    }
    if (!symtab) return snap;
    const char* strings = file.data() + sh[symtab->sh_link].sh_offset;
    const auto* syms = reinterpret_cast<const Elf64_Sym*>(file.data() + symtab->sh_offset);
    const size_t count = symtab->sh_size / sizeof(Elf64_Sym);
    const uintptr_t bias = LoadBias();
    for (size_t i = 0; i < count; ++i) {
        const Elf64_Sym& s = syms[i];
        if (ELF64_ST_TYPE(s.st_info) != STT_OBJECT || s.st_size == 0) continue;
        // Special section numbers such as SHN_ABS lie past e_shnum, so the range test has to come
        // before the lookup in `writable`.
        if (s.st_shndx >= eh->e_shnum || !writable[s.st_shndx]) continue;
        std::string name = Demangle(strings + s.st_name);
        if (Foreign(name)) continue;
        ProgramGlobal g;
        g.name = std::move(name);
        g.address = bias + s.st_value;
        CopyBytes(g.address, s.st_size, &g.bytes);
        snap.globals.push_back(std::move(g));
    }
    std::sort(snap.globals.begin(), snap.globals.end(),
              [](const ProgramGlobal& a, const ProgramGlobal& b) { return a.address < b.address; });
    return snap;
}

ProgramGlobalsSnapshot ProgramGlobals_Refresh(const ProgramGlobalsSnapshot& like) {
    ProgramGlobalsSnapshot now = like;
    for (ProgramGlobal& g : now.globals) CopyBytes(g.address, g.bytes.size(), &g.bytes);
    return now;
}

// Compares raw bytes with live memory: a vector that reallocated counts as changed, while new heap
// contents behind the same pointer go unseen. An entry of `kept` matches anywhere in the name,
// unlike the prefixes in Foreign.
std::vector<std::string> ProgramGlobals_Changed(const ProgramGlobalsSnapshot& before,
                                                const std::vector<std::string>& kept) {
    std::vector<std::string> changed;
    std::vector<uint8_t> now;
    for (const ProgramGlobal& g : before.globals) {
        CopyBytes(g.address, g.bytes.size(), &now);
        if (now == g.bytes) continue;
        bool isKept = false;
        for (const std::string& k : kept) isKept = isKept || g.name.find(k) != std::string::npos;
        if (isKept) continue;
        // The first few changed bytes, offset: before>now, to find the field.
        std::string where;
        int shown = 0;
        for (size_t at = 0; at < now.size() && shown < 6; ++at) {
            if (now[at] == g.bytes[at]) continue;
            char item[32];
            snprintf(item, sizeof item, " %zu:%02x>%02x", at, g.bytes[at], now[at]);
            where += item;
            ++shown;
        }
        // An int g_n going from 0 to 5 reads "g_n (4 bytes; 0:00>05)"; at most six differing bytes
        // are listed.
        changed.push_back(g.name + " (" + std::to_string(g.bytes.size()) + " bytes;" + where + ")");
    }
    return changed;
}
