// Memory of the atom tables: large pages where the system offers them, made
// resident by all workers at once.
#pragma once
#include <cstddef>

namespace mod_poscar {

// Asks for large pages over the whole 2 MiB pages inside [data, data + bytes),
// before they are first touched: a table of a million atoms then costs a few
// dozen page faults instead of thousands. Only a hint; nothing changes where the
// system declines.
void prefer_large_pages(const void* data, std::size_t bytes);

// Makes the pages of [data, data + bytes) resident and writable, a hint that
// saves first-touch faults later; the contents are left as they are.
void populate(void* data, std::size_t bytes);

// prefer_large_pages, then for a large table its pages made resident by the
// workers together, so that the zeroing of fresh pages by the system is shared
// out rather than met one page at a time by the thread that first writes
// there. The contents are left as they are.
void prepare_table(void* data, std::size_t bytes);

}  // namespace mod_poscar
