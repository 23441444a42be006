#include "mod_comp/mod_comp.hpp"
