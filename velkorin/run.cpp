// One conversion, step by step.
#include "velkorin/run.hpp"

#include "mod_poscar/poscar.hpp"
#include "textio/connections.hpp"
#include "velkorin/stru_writer.hpp"

namespace velkorin {

void convert(const textio::source& input, std::string_view output_path) {
    mod_poscar::poscar(input);
    // Every value the writer will write is checked before STRU is touched.
    check_stru_fields();
    textio::connect_output(unit_stru, output_path);
    write_stru(unit_stru);
}

void convert() { convert(textio::file_source("POSCAR"), "STRU"); }

}  // namespace velkorin
