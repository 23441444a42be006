// What the command line tells the STRU writer beyond the structure itself. Empty
// options leave every byte of STRU as the structure alone gives it.
#pragma once

#include "velkorin/species/species_options.hpp"

namespace velkorin {

// A plain struct the option table fills (command_line.cpp) and the writer reads;
// each option of the writer adds its field here.
struct stru_options {
    species_options species;  // species files, masses, labels, starting moments
};

}  // namespace velkorin
