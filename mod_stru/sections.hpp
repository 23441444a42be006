// The sections of a STRU, one reader each (not for use outside the reader).
// Each starts after its keyword line and ends at the line that starts the
// next section, which it gives back to the reader (or at the end of the input).
#pragma once
#include "mod_stru/line_reader.hpp"
#include "mod_stru/stru_file.hpp"

namespace mod_stru {

// The lines of a section passed over: up to a line that starts any section.
void pass_section(line_reader& r);

void read_species(line_reader& r, stru_file& out);
void read_lattice_constant(line_reader& r, stru_file& out);
void read_vectors(line_reader& r, stru_file& out);
// The mode and the species blocks; only a known keyword ends this section.
void read_positions(line_reader& r, stru_file& out);

// Whether the current line starts a section: any (first) or a known one.
bool starts_section(const line_reader& r);
bool starts_known_section(const line_reader& r);

}  // namespace mod_stru
