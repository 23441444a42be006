// The crystal structure state and the reader's saved values back to their start.
#include "mod_poscar/state_reset.hpp"

#include "mod_poscar/num_elements.hpp"
#include "mod_poscar/state.hpp"

namespace mod_poscar {

void reset_state() {
    alatt = 0.0;
    acell = {};
    latt = {};
    bcell = {};
    relatt = {};
    ntype = 0;
    nions = 0;
    vasp4 = l_select_dyn = cartesian = flag_false;
    labels_from = label_source::unknown;
    nitype.clear();
    ele_name.clear();
    itype.clear();
    pos.clear();
    posca.clear();
    dynmics.clear();
    LAST_INT = flag_false;
}

}  // namespace mod_poscar
