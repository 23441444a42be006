// One conversion, step by step.
#include "velkorin/run.hpp"

#include <optional>
#include <string>

#include "mod_poscar/poscar.hpp"
#include "mod_poscar/state.hpp"
#include "textio/connections.hpp"
#include "textio/io_failure.hpp"
#include "velkorin/new_file_prefix.hpp"
#include "velkorin/stru_writer.hpp"

namespace velkorin {

namespace {

// The POTCAR in the directory of the file read; none beside standard input.
std::optional<std::string> potcar_beside(std::string_view input_path) {
    if (input_path.empty()) return std::nullopt;
    const std::size_t slash = input_path.rfind('/');
    if (slash == std::string_view::npos) return std::string("POTCAR");
    return std::string(input_path.substr(0, slash + 1)) + "POTCAR";
}

species_data species_of(const textio::source& input, const conversion& how) {
    if (how.stru == nullptr || no_species_options(how.stru->species)) return {};
    species_input in;
    in.labels = mod_poscar::ele_name;
    in.atoms = mod_poscar::nions;
    in.names_line = mod_poscar::vasp4 != mod_poscar::flag_true;
    in.input_name = input.name;
    in.potcar = potcar_beside(how.input_path);
    return resolve_species(how.stru->species, in);
}

}  // namespace

void convert(const textio::source& input, std::string_view output_path, const conversion& how) {
    mod_poscar::poscar(input);
    if (how.compressed != nullptr) read_to_end(*how.compressed, mod_poscar::unit_poscar, input.name);
    // Every value the writer will write is checked before STRU is touched, the
    // options against this input after the input itself.
    check_stru_fields();
    const species_data species = species_of(input, how);
    if (how.check_only) return;
    if (how.to_standard_output) {
        // Nothing has reached standard output before this point, so a refused
        // input leaves it empty.
        write_stru(textio::unit_stdout, species);
        return;
    }
    // Replaced whole: a failed or stopped run leaves the old STRU as it was.
    textio::connect_output(unit_stru, output_path, new_file_prefix);
    write_stru(unit_stru, species);
}

void convert() { convert(textio::file_source("POSCAR"), "STRU"); }

}  // namespace velkorin
