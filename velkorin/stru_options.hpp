// What the command line tells the STRU writer beyond the structure itself. Empty
// options leave every byte of STRU as the structure alone gives it.
#pragma once

namespace velkorin {

// A plain struct the option table fills (command_line.cpp) and the writer reads;
// each option of the writer adds its field here.
struct stru_options {};

}  // namespace velkorin
