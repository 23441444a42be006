// Memory of the atom tables: large pages where the system offers them.
#pragma once
#include <cstddef>

namespace mod_poscar {

// Asks for large pages over the whole 2 MiB pages inside [data, data + bytes),
// before they are first touched: a table of a million atoms then costs a few
// dozen page faults instead of thousands. Only a hint; nothing changes where the
// system declines, and the contents are left as they are.
void prepare_table(void* data, std::size_t bytes);

}  // namespace mod_poscar
