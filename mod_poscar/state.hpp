// The crystal structure state: one process-wide instance, filled once by the
// reader and read by the writer.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace mod_poscar {

// 3x3 matrix, column by column: element (i, j) at (i-1) + 3(j-1); column j is vector j.
using matrix3 = std::array<double, 9>;
inline constexpr int idx(int i, int j) { return (i - 1) + 3 * (j - 1); }

// Flags: true is all bits set.
inline constexpr std::int32_t flag_true = -1;
inline constexpr std::int32_t flag_false = 0;

inline double alatt = 0.0;   // angstrom, after the negative-scale rule
inline matrix3 acell{};      // lattice vectors as read, in multiples of alatt
inline matrix3 latt{};       // alatt * acell, angstrom
inline matrix3 bcell{};      // reciprocal basis of acell (cofactors after a negative scale)
inline matrix3 relatt{};     // reciprocal basis of latt, 1/angstrom, no 2 pi

inline std::int32_t ntype = 0;  // number of species
inline std::int64_t nions = 0;  // number of atoms: the sum of nitype, without wrap-around

inline std::int32_t vasp4 = flag_false;         // no species-name line
inline std::int32_t l_select_dyn = flag_false;  // selective-dynamics line present
inline std::int32_t cartesian = flag_false;     // positions given in Cartesian form

// Where the species labels came from: the names line, or without one the words
// after the positions, the title, or neither (X1, X2, ...); unknown until the
// reader has settled them.
enum class label_source : std::uint8_t { unknown, names_line, positions, title, numbered };
inline label_source labels_from = label_source::unknown;

inline std::vector<std::int32_t> nitype;              // atoms per species
inline std::vector<std::array<char, 2>> ele_name;     // species labels, blank-padded
inline std::vector<std::int32_t> itype;               // species of each atom, from 1
inline std::vector<double> pos;                       // 3 x nions, fractional
inline std::vector<double> posca;                     // 3 x nions, angstrom
inline std::vector<std::int32_t> dynmics;             // 3 x nions flags, only with l_select_dyn

}  // namespace mod_poscar
