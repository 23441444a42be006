// The correctly rounded cube root: the double nearest to the exact root.
#pragma once

namespace mod_crystal {

// Zero, infinities and NaN come back as the C library gives them; a subnormal
// counts as zero, as everywhere in the run.
double cube_root(double x);

}  // namespace mod_crystal
