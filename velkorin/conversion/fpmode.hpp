// The process's floating-point mode: subnormal operands count as zero (DAZ) and
// subnormal results are flushed to zero (FTZ), for every operation of the run.
#pragma once
#include <xmmintrin.h>

namespace velkorin {

inline void set_floating_point_mode() {
    // MXCSR bit 15 is flush-to-zero, bit 6 denormals-are-zero; other bits kept.
    _mm_setcsr(_mm_getcsr() | (1u << 15) | (1u << 6));
}

}  // namespace velkorin
