#include "mod_poscar/poscar.hpp"

#include "textio/connections.hpp"
#include "textio/io_failure.hpp"
#include "textio/messages.hpp"
#include "textio/stops.hpp"

namespace mod_poscar {

void poscar() {
    if (!textio::file_exists("POSCAR")) textio::refuse(1, std::string(textio::messages::no_poscar));
    textio::connect_input(textio::unit_poscar, "POSCAR");
    textio::close_unit(textio::unit_poscar);
}

}  // namespace mod_poscar
