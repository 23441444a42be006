#include "mod_poscar/table_memory.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

#include "textio/parallel.hpp"

namespace mod_poscar {

namespace {
constexpr std::uintptr_t large = std::uintptr_t{1} << 21;
constexpr std::size_t shared_bytes = std::size_t{4} << 20;  // below, the writer's own faults cost less

// The advice over the whole pages of the given size inside [data, data + bytes).
[[maybe_unused]] void advise_pages(const void* data, std::size_t bytes, std::uintptr_t page, int advice) {
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t last = (begin + bytes) & ~(page - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, advice);
}
}  // namespace

void prefer_large_pages(const void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    advise_pages(data, bytes, large, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void populate(void* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    advise_pages(data, bytes, 4096, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

void prepare_table(void* data, std::size_t bytes) {
    prefer_large_pages(data, bytes);
    if (bytes < shared_bytes || textio::worker_count() < 2) return;
    // Pieces of whole large pages, a few per worker.
    const std::size_t pieces = 4 * textio::worker_count();
    const std::size_t piece = (bytes / pieces + large - 1) & ~(large - 1);
    char* const p = static_cast<char*>(data);
    textio::run_parallel((bytes + piece - 1) / piece, [&](std::size_t k) {
        const std::size_t from = k * piece;
        populate(p + from, std::min(piece, bytes - from));
    });
}

}  // namespace mod_poscar
