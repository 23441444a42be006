// num_elements: the numeric fields of a counts line.
#include "mod_poscar/num_elements.hpp"

namespace mod_poscar {

void num_elements(std::string_view text, std::ptrdiff_t n, std::int32_t& count, std::int32_t& LAST_INT) {
    using mod_crystal::flag_false;
    using mod_crystal::flag_true;
    count = 0;
    if (n <= 0) return;
    const char* p = text.data();
    for (std::ptrdiff_t k = 0; k < n; ++k) {
        const char c = p[k];
        // A field is counted at the character after it: starting with LAST_INT clear, "4 4 8 "
        // with n = 6 gives 3, while "4 4 8" with n = 5 gives 2 and leaves LAST_INT set.
        if ((c >= '0' && c <= '9') || c == '.') {
            LAST_INT = flag_true;
        } else if ((LAST_INT & 1) != 0) {
            LAST_INT = flag_false;
            ++count;
        }
    }
}

}  // namespace mod_poscar
