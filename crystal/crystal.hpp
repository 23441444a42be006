// The crystal structure as a value: lattice, species, positions and flags,
// made by a reader and passed to a writer.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace mod_crystal {

// 3x3 matrix, column by column: element (i, j) at (i-1) + 3(j-1); column j is vector j.
using matrix3 = std::array<double, 9>;
inline constexpr int idx(int i, int j) { return (i - 1) + 3 * (j - 1); }

// Flags: true is all bits set.
inline constexpr std::int32_t flag_true = -1;
inline constexpr std::int32_t flag_false = 0;

// Where the species labels came from: the names line, or without one the words
// after the positions, the title, or neither (X1, X2, ...); unknown until the
// reader has settled them.
enum class label_source : std::uint8_t { unknown, names_line, positions, title, numbered };

struct crystal {
    double alatt = 0.0;   // angstrom, after the negative-scale rule
    matrix3 acell{};      // lattice vectors as read, in multiples of alatt
    matrix3 latt{};       // alatt * acell, angstrom
    matrix3 bcell{};      // reciprocal basis of acell (cofactors after a negative scale)
    matrix3 relatt{};     // reciprocal basis of latt, 1/angstrom, no 2 pi

    std::int32_t ntype = 0;  // number of species
    std::int64_t nions = 0;  // number of atoms: the sum of nitype, without wrap-around

    std::int32_t vasp4 = flag_false;         // no species-name line
    std::int32_t l_select_dyn = flag_false;  // selective-dynamics line present
    std::int32_t cartesian = flag_false;     // positions given in Cartesian form

    label_source labels_from = label_source::unknown;

    std::vector<std::int32_t> nitype;           // atoms per species
    std::vector<std::array<char, 2>> ele_name;  // species labels, blank-padded

    // 3 x nions, in the form given and written: pos (fractional) for Direct
    // input, posca (angstrom, times the factors) for Cartesian. The other form
    // is made where it is needed (the overlap test, pos() and posca() below).
    std::vector<double> positions;
    std::vector<std::int8_t> dynmics;  // 3 x nions flags (-1 true, 0 false), only with l_select_dyn

    const std::vector<double>& written_positions() const { return positions; }

    // Derived on demand, never stored (a million atoms would hold 24 MB, or 4
    // for itype, that the run reads nowhere): the fractional and Cartesian
    // positions, and the species of each atom, from 1, from the counts.
    std::vector<double> pos() const;
    std::vector<double> posca() const;
    std::vector<std::int32_t> itype() const;
};

}  // namespace mod_crystal
