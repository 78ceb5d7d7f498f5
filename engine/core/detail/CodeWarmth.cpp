/*
 * Walks the ELF program headers of the loaded objects through dl_iterate_phdr and reads one byte
 * in every 64 of their executable segments.
 */
#include "engine/core/detail/CodeWarmth.h"

#include <link.h>

#include <cstddef>
#include <cstdint>

namespace engine::detail {
namespace {

int ReadSegments(dl_phdr_info* info, size_t, void*) {
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X) || segment.p_memsz == 0) continue;
        // Volatile forces each load to happen although its result is unused.
        const auto* bytes = reinterpret_cast<const volatile unsigned char*>(info->dlpi_addr + segment.p_vaddr);
        unsigned char sink = 0;
        for (size_t at = 0; at < segment.p_memsz; at += 64) sink = static_cast<unsigned char>(sink ^ bytes[at]);
        (void)sink;
    }
    // Zero lets dl_iterate_phdr go on to the next object.
    return 0;
}

}  // namespace

void ReadProgramCode() { dl_iterate_phdr(&ReadSegments, nullptr); }

}  // namespace engine::detail
