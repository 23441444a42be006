// Large-page advice for the atom tables.
#include "crystal/table_memory.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace mod_crystal {

void prepare_table(void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t large = std::uintptr_t{1} << 21;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Start rounds up and end rounds down, so bytes outside the buffer get no advice: 1 to 5 MiB
    // becomes 2 to 4 MiB.
    const std::uintptr_t first = (begin + large - 1) & ~(large - 1);
    const std::uintptr_t last = (begin + bytes) & ~(large - 1);
    // Without a whole large page inside, last can fall below first and the unsigned length would
    // wrap.
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace mod_crystal
