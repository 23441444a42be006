#include "velkorin/run.hpp"

#include "mod_poscar/poscar.hpp"
#include "textio/connections.hpp"
#include "textio/io_failure.hpp"
#include "velkorin/stru_writer.hpp"

namespace velkorin {

void convert() {
    mod_poscar::poscar();
    // Every value the writer will write is checked before STRU is touched.
    check_stru_fields();
    textio::connect_output(textio::unit_stru, "STRU");
    write_stru(textio::unit_stru);
}

}  // namespace velkorin
