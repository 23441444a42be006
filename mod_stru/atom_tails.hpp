// The tail of each atom record, after its three coordinates: the move flags
// ("  m  1  1  1", a 0 for each fixed axis) and, when given, the starting
// moment ("  mag  v" or "  mag  x  y  z"), rendered as data a block of atoms
// at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mod_stru/stru_extras.hpp"
#include "textio/fields.hpp"

namespace mod_stru {

// The longest text put_shortest writes.
inline constexpr std::size_t shortest_max = 32;

// Writes the shortest decimal that reads back to v (std::to_chars); returns
// the end.
char* put_shortest(char* out, double v);

class atom_tails {
  public:
    // Atoms are taken in order, `atoms` of them; `flags` (3 per atom, from the
    // first) or null for all free; `moments` empty for none.
    atom_tails(std::size_t atoms, const std::int8_t* flags, const std::vector<moment_run>& moments,
               bool noncollinear);

    // The most atoms one call to next renders.
    static constexpr std::size_t block = 1024;

    // The tails of atoms [first, first + count), count at most `block` (and the
    // atoms given), the
    // moments continuing from the last atom rendered.
    textio::row_tails next(std::size_t first, std::size_t count);

  private:
    const std::int8_t* flags_;
    const moment_run* run_;
    std::uint64_t used_ = 0;  // values of *run_ taken
    bool with_moments_;
    int components_;
    std::size_t widest_;
    std::vector<char> text_;
    std::vector<std::size_t> ends_;

    double next_moment();
};

}  // namespace mod_stru
