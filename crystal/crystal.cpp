// The forms of a crystal's tables made on demand from the ones it holds.
#include "crystal/crystal.hpp"

#include <algorithm>
#include <span>

#include "crystal/lattice.hpp"

namespace mod_crystal {

std::vector<double> crystal::pos() const {
    if (cartesian != flag_true) return positions;
    // The true inverse keeps the sign of positions in a left-handed cell.
    matrix3 inverse;
    dual_basis(latt, inverse);
    std::vector<double> out(positions.size());
    kardir(static_cast<std::ptrdiff_t>(positions.size() / 3), positions, out, inverse);
    return out;
}

std::vector<double> crystal::posca() const {
    if (cartesian == flag_true) return positions;
    std::vector<double> out(positions.size());
    for (std::size_t i = 0; i + 2 < positions.size(); i += 3)
        dire2car(std::span<const double, 3>(&positions[i], 3), std::span<double, 3>(&out[i], 3), latt);
    return out;
}

std::vector<std::int32_t> crystal::itype() const {
    std::vector<std::int32_t> out;
    for (std::size_t s = 0; s < nitype.size(); ++s)
        out.insert(out.end(), static_cast<std::size_t>(std::max(nitype[s], 0)), static_cast<std::int32_t>(s + 1));
    return out;
}

}  // namespace mod_crystal
