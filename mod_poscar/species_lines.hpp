// The records after the lattice: the species names (when the first of them is
// not a counts line) and the atom counts, each wrapped over records or not,
// with their comments, the checks that they agree, and their values.
#pragma once
namespace mod_poscar {

// Fills ntype, nitype, ele_name and nions; refuses names and counts that do not
// agree, a count after a comment word, a negative count and no atoms.
void read_species();

}  // namespace mod_poscar
