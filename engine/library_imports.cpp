/*
 * Redirects functions that one loaded shared library imports, by overwriting the address slots the
 * dynamic linker filled for it. bindLibraryImports walks the loaded objects with dl_iterate_phdr;
 * rebindIfNamed picks the first whose path contains the name, importTables finds its relocation
 * tables, and rebind writes the new targets through writeSlot. The Request carries the arguments
 * in and the count of rewritten slots out. Other libraries keep their own slots, so their calls
 * are unaffected.
 */
#include "engine/library_imports.h"

#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace engine {
namespace {

#if defined(__x86_64__)
// Calls through the procedure linkage table use the first kind of slot; a function whose address
// is taken, or that is called through the global offset table, uses the second. Both are needed to
// catch a function imported either way.
constexpr std::uint32_t kSlotOfCall = R_X86_64_JUMP_SLOT;
constexpr std::uint32_t kSlotOfAddress = R_X86_64_GLOB_DAT;
#elif defined(__aarch64__)
constexpr std::uint32_t kSlotOfCall = R_AARCH64_JUMP_SLOT;
constexpr std::uint32_t kSlotOfAddress = R_AARCH64_GLOB_DAT;
#else
#define KORVALEN_NO_IMPORT_SLOTS 1
#endif

struct Request {
    std::string_view libraryName;
    const ImportBinding* bindings = nullptr;
    std::size_t count = 0;
    std::size_t rewritten = 0;
};

#ifndef KORVALEN_NO_IMPORT_SLOTS

// What the library's dynamic section says of its symbols and relocations.
// The dynamic linker turns the addresses there into absolute ones on most
// systems; an offset from the load address is made absolute here.
struct ImportTables {
    const ElfW(Sym) * symbols = nullptr;
    const char* names = nullptr;
    const ElfW(Rela) * callSlots = nullptr;
    std::size_t callSlotBytes = 0;
    const ElfW(Rela) * addressSlots = nullptr;
    std::size_t addressSlotBytes = 0;
    std::uintptr_t relroBegin = 0; // the part that is made read-only once loaded
    std::uintptr_t relroEnd = 0;
};

// Fields whose entry is absent stay null or zero, and rebind treats missing tables as nothing to
// do.
ImportTables importTables(const dl_phdr_info& info)
{
    ImportTables tables;
    const ElfW(Dyn)* dynamic = nullptr;
    for (int k = 0; k < info.dlpi_phnum; ++k) {
        const ElfW(Phdr)& segment = info.dlpi_phdr[k];
        if (segment.p_type == PT_DYNAMIC)
            dynamic = reinterpret_cast<const ElfW(Dyn)*>(info.dlpi_addr + segment.p_vaddr);
        if (segment.p_type == PT_GNU_RELRO) {
            tables.relroBegin = info.dlpi_addr + segment.p_vaddr;
            tables.relroEnd = tables.relroBegin + segment.p_memsz;
        }
    }
    if (dynamic == nullptr)
        return tables;
    // An address below the load address cannot lie inside the library, so it must be an offset:
    // with a load address of 0x7f0000000000, 0x3000 becomes 0x7f0000003000, while 0x7f0000003000
    // stays.
    const auto absolute = [&](ElfW(Addr) address) {
        return address < info.dlpi_addr ? info.dlpi_addr + address : address;
    };
    bool rela = true;
    for (const ElfW(Dyn)* entry = dynamic; entry->d_tag != DT_NULL; ++entry) {
        switch (entry->d_tag) {
        case DT_SYMTAB: tables.symbols = reinterpret_cast<const ElfW(Sym)*>(absolute(entry->d_un.d_ptr)); break;
        case DT_STRTAB: tables.names = reinterpret_cast<const char*>(absolute(entry->d_un.d_ptr)); break;
        case DT_JMPREL: tables.callSlots = reinterpret_cast<const ElfW(Rela)*>(absolute(entry->d_un.d_ptr)); break;
        case DT_PLTRELSZ: tables.callSlotBytes = entry->d_un.d_val; break;
        case DT_PLTREL: rela = entry->d_un.d_val == DT_RELA; break;
        case DT_RELA: tables.addressSlots = reinterpret_cast<const ElfW(Rela)*>(absolute(entry->d_un.d_ptr)); break;
        case DT_RELASZ: tables.addressSlotBytes = entry->d_un.d_val; break;
        default: break;
        }
    }
    // Checked after the loop because the entries may come in any order, so DT_PLTREL can follow
    // DT_JMPREL.
    if (!rela)
        tables.callSlots = nullptr; // only the tables with addends are read
    return tables;
}

// Writes the target into a slot, lifting the read-only protection of the
// slot's page for the moment if it has it.
bool writeSlot(void** slot, void* target, const ImportTables& tables)
{
    const auto at = reinterpret_cast<std::uintptr_t>(slot);
    const bool readOnly = at >= tables.relroBegin && at < tables.relroEnd;
    const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // mprotect needs a page-aligned address; clearing the low bits gives the start of the slot's
    // page. With pages of 4096 bytes, 0x5678 becomes 0x5000.
    void* page = reinterpret_cast<void*>(at & ~(pageSize - 1));
    if (readOnly && ::mprotect(page, pageSize, PROT_READ | PROT_WRITE) != 0)
        return false;
    *slot = target;
    // The protection goes back on after each slot, so the page is writable only around this one
    // write.
    if (readOnly)
        ::mprotect(page, pageSize, PROT_READ);
    return true;
}

// Returns how many slots were written; one whose page could not be made writable is left as it was
// and not counted.
std::size_t rebind(const dl_phdr_info& info, const ImportTables& tables, const ElfW(Rela) * slots, std::size_t bytes,
                   const ImportBinding* bindings, std::size_t count)
{
    std::size_t rewritten = 0;
    if (slots == nullptr || tables.symbols == nullptr || tables.names == nullptr)
        return 0;
    // The table's size is given in bytes: 240 bytes hold ten entries of 24 bytes.
    for (std::size_t k = 0; k < bytes / sizeof(ElfW(Rela)); ++k) {
        const ElfW(Rela)& slot = slots[k];
        const auto type = static_cast<std::uint32_t>(ELF64_R_TYPE(slot.r_info));
        // Symbol 0 means the relocation names no symbol, so there is no name to compare.
        if ((type != kSlotOfCall && type != kSlotOfAddress) || ELF64_R_SYM(slot.r_info) == 0)
            continue;
        const std::string_view name = tables.names + tables.symbols[ELF64_R_SYM(slot.r_info)].st_name;
        for (std::size_t b = 0; b < count; ++b) {
            if (bindings[b].function != name)
                continue;
            // r_offset is relative to the load address. The first binding with the name wins; a
            // later one for the same function is not looked at.
            if (writeSlot(reinterpret_cast<void**>(info.dlpi_addr + slot.r_offset), bindings[b].target, tables))
                ++rewritten;
            break;
        }
    }
    return rewritten;
}
#endif

// Callback of dl_iterate_phdr: 0 goes on to the next object, any other value ends the walk.
// Returning 1 after a match means that a second library with a fitting name is left alone, even if
// no slot was rewritten in the first.
int rebindIfNamed(dl_phdr_info* info, std::size_t, void* data)
{
    auto* request = static_cast<Request*>(data);
    if (info->dlpi_name == nullptr ||
        std::string_view(info->dlpi_name).find(request->libraryName) == std::string_view::npos)
        return 0;
#ifndef KORVALEN_NO_IMPORT_SLOTS
    const ImportTables tables = importTables(*info);
    request->rewritten +=
        rebind(*info, tables, tables.callSlots, tables.callSlotBytes, request->bindings, request->count);
    request->rewritten +=
        rebind(*info, tables, tables.addressSlots, tables.addressSlotBytes, request->bindings, request->count);
#endif
    return 1;
}

} // namespace

std::size_t bindLibraryImports(std::string_view libraryName, const ImportBinding* bindings, std::size_t count) noexcept
{
    // An empty name is found in every path, so it would match the first object walked, whatever
    // that is.
    if (libraryName.empty())
        return 0;
    Request request{libraryName, bindings, count, 0};
    dl_iterate_phdr(rebindIfNamed, &request);
    // Zero can mean that no library matched, that it imports none of the functions, or that this
    // processor has no slot types defined above.
    return request.rewritten;
}

} // namespace engine
