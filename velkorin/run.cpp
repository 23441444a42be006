// One conversion, step by step.
#include "velkorin/run.hpp"

#include "mod_poscar/poscar.hpp"
#include "textio/connections.hpp"
#include "textio/io_failure.hpp"
#include "velkorin/stru_writer.hpp"

namespace velkorin {

void convert(const textio::source& input, std::string_view output_path, const conversion& how) {
    mod_poscar::poscar(input);
    if (how.compressed != nullptr) read_to_end(*how.compressed, mod_poscar::unit_poscar, input.name);
    // Every value the writer will write is checked before STRU is touched.
    check_stru_fields();
    if (how.check_only) return;
    if (how.to_standard_output) {
        // Nothing has reached standard output before this point, so a refused
        // input leaves it empty.
        write_stru(textio::unit_stdout);
        return;
    }
    textio::connect_output(unit_stru, output_path);
    write_stru(unit_stru);
}

void convert() { convert(textio::file_source("POSCAR"), "STRU"); }

}  // namespace velkorin
