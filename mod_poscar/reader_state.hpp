// The reader's own saved values, shared by its steps (not for use outside the
// reader): the held lines, the probe character, the scale factors, a record
// read past the counts, and what is being read, for the line that says where
// a read failed.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "mod_poscar/lattice.hpp"
#include "mod_poscar/where_line.hpp"

namespace mod_poscar::reader {

inline std::string_view INPUT_NAME = "POSCAR";  // how refusals name the input being read
inline char NAMESYS[40];
inline std::string TITLE;  // the first record whole, for labels without a name line
inline std::string LINE1, LINE2;
inline char TCHAR = '\0';
inline vec3 ANORM{}, BNORM{};

// Three scale factors: the x, y and z factors, applied to the lattice vectors
// and to Cartesian positions in place of the scale.
inline bool three_factors = false;
inline vec3 FACTORS{};

// The lines of the first records of the held names and counts lines, and of
// the mode record (the atoms' records follow it).
inline std::uint64_t names_line = 0, counts_line = 0, mode_line = 0;

// A record read to see whether it continued the counts, and which did not:
// the next record the reader takes.
inline bool have_pending = false;
inline std::string pending;
inline std::uint64_t pending_line = 0;

inline reading now;

}  // namespace mod_poscar::reader
