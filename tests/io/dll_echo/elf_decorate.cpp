// Gives a test shared object exports with decorated names "_name@bytes": the ELF linkers read '@' in a
// symbol as a version, so the library is linked with '$' in their place (and a plain SysV hash table
// only), and this program turns each '$' of the dynamic string table into '@' and rebuilds the hash
// table for the new names. Usage: elf_decorate LIBRARY (rewritten in place).
#include <elf.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {
uint32_t ElfHash(const char* name) {
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        h = (h << 4) + *p;
        const uint32_t g = h & 0xF0000000u;
        if (g) h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

int Fail(const char* why) {
    std::fprintf(stderr, "elf_decorate: %s\n", why);
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Fail("usage: elf_decorate LIBRARY");
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    if (bytes.size() < sizeof(Elf64_Ehdr)) return Fail("not an ELF file");
    char* base = bytes.data();
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(base);
    if (std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0 || eh->e_ident[EI_CLASS] != ELFCLASS64)
        return Fail("not a 64-bit ELF file");
    const auto* ph = reinterpret_cast<const Elf64_Phdr*>(base + eh->e_phoff);
    // Addresses to file offsets through the loaded segments.
    auto offsetOf = [&](uint64_t addr) -> int64_t {
        for (int i = 0; i < eh->e_phnum; ++i)
            if (ph[i].p_type == PT_LOAD && addr >= ph[i].p_vaddr && addr < ph[i].p_vaddr + ph[i].p_filesz)
                return int64_t(addr - ph[i].p_vaddr + ph[i].p_offset);
        return -1;
    };
    const Elf64_Dyn* dyn = nullptr;
    for (int i = 0; i < eh->e_phnum; ++i)
        if (ph[i].p_type == PT_DYNAMIC) dyn = reinterpret_cast<const Elf64_Dyn*>(base + ph[i].p_offset);
    if (!dyn) return Fail("no dynamic section");
    uint64_t strtab = 0, symtab = 0, hash = 0;
    for (const Elf64_Dyn* d = dyn; d->d_tag != DT_NULL; ++d) {
        if (d->d_tag == DT_STRTAB) strtab = d->d_un.d_ptr;
        if (d->d_tag == DT_SYMTAB) symtab = d->d_un.d_ptr;
        if (d->d_tag == DT_HASH) hash = d->d_un.d_ptr;
        if (d->d_tag == DT_GNU_HASH) return Fail("link with --hash-style=sysv");
    }
    const int64_t strOff = offsetOf(strtab), symOff = offsetOf(symtab), hashOff = offsetOf(hash);
    if (strOff < 0 || symOff < 0 || hashOff < 0) return Fail("no string, symbol or hash table");
    auto* table = reinterpret_cast<uint32_t*>(base + hashOff);
    const uint32_t nbucket = table[0], nchain = table[1];
    uint32_t* buckets = table + 2;
    uint32_t* chains = buckets + nbucket;
    const auto* syms = reinterpret_cast<const Elf64_Sym*>(base + symOff);
    int renamed = 0;
    for (uint32_t i = 1; i < nchain; ++i) {
        char* name = base + strOff + syms[i].st_name;
        if (name[0] != '_' || name[1] != 'd') continue;
        if (char* dollar = std::strchr(name, '$')) {
            *dollar = '@';
            ++renamed;
        }
    }
    std::fill(buckets, buckets + nbucket, 0u);
    std::fill(chains, chains + nchain, 0u);
    for (uint32_t i = 1; i < nchain; ++i) {
        const uint32_t b = ElfHash(base + strOff + syms[i].st_name) % nbucket;
        chains[i] = buckets[b];
        buckets[b] = i;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(base, std::streamsize(bytes.size()));
    if (!out) return Fail("cannot write the library");
    std::printf("elf_decorate: %d decorated names\n", renamed);
    return 0;
}
