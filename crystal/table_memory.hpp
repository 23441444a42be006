// Memory of the reader's tables: large pages where the system offers them, and
// growth that runs out of memory.
#pragma once
#include <cstddef>
#include <new>

#include "textio/io_failure.hpp"

namespace mod_crystal {

// Asks for large pages over the whole 2 MiB pages inside [data, data + bytes),
// before they are first touched: a table of a million atoms then costs a few
// dozen page faults instead of thousands. Only a hint; nothing changes where the
// system declines, and the contents are left as they are.
void prepare_table(void* data, std::size_t bytes);

// Runs f, which grows tables; running out of memory ends the run with failure 41.
template <class F>
void growing(F f) {
    try {
        f();
    } catch (const std::bad_alloc&) {
        textio::raise_io_failure(textio::out_of_memory, 0, "");
    }
}

}  // namespace mod_crystal
