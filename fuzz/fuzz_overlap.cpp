// libFuzzer target: the reader's overlap test against a plain all-pairs search on
// atom positions made from the input bytes. The first byte picks how the rest
// becomes coordinates, so layouts near the tolerance and at extreme magnitudes are
// reached as easily as arbitrary doubles:
//   0  raw doubles (any bit pattern: NaN, infinities, subnormals, huge values)
//   1  small integers times a quarter of the tolerance (spacings at and around it)
//   2  small integers times the tolerance, about a large offset (cell index range)
//   3  small integers times a tiny step on a plane or a line (crowded layouts)
// Both must give the same verdict and the same first pair.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "crystal/overlap.hpp"
#include "velkorin/conversion/fpmode.hpp"

namespace {

bool reference(const std::vector<double>& p, std::size_t n, std::size_t& fi, std::size_t& fj) {
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (mod_crystal::atoms_overlap(&p[3 * i], &p[3 * j])) {
                fi = i;
                fj = j;
                return true;
            }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velkorin::set_floating_point_mode();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int mode = data[0] % 4;
    ++data;
    --size;
    std::vector<double> p;
    const double tol = mod_crystal::overlap_tolerance;
    if (mode == 0) {
        p.resize(size / 8);
        if (!p.empty()) std::memcpy(p.data(), data, p.size() * 8);
    } else {
        double offset = 0, step = mode == 1 ? tol / 4 : mode == 2 ? tol : tol / 64;
        if (mode == 2 && size >= 2) {
            offset = std::ldexp(1.0, data[0] % 64) * (data[1] & 1 ? -1 : 1);
            data += 2;
            size -= 2;
        }
        // Mode 3 puts every atom on the plane z = 0, or on the line y = z = 0 when
        // the last byte is odd.
        const bool line = size > 0 && (data[size - 1] & 1);
        for (std::size_t k = 0; k + 1 < size; k += 2) {
            std::int16_t v;
            std::memcpy(&v, data + k, 2);
            const std::size_t axis = p.size() % 3;
            const bool flat = mode == 3 && (axis == 2 || (line && axis == 1));
            p.push_back(flat ? 0.0 : offset + v * step);
        }
    }
    p.resize(p.size() / 3 * 3);
    const std::size_t n = p.size() / 3;

    std::size_t i = 0, j = 0, ri = 0, rj = 0;
    const bool got = mod_crystal::first_overlap(p, n, i, j);
    const bool want = reference(p, n, ri, rj);
    if (got != want || (got && (i != ri || j != rj))) {
        std::fprintf(stderr, "\n*** overlap: %s (%zu, %zu), all pairs %s (%zu, %zu), %zu atoms\n",
                     got ? "pair" : "none", i + 1, j + 1, want ? "pair" : "none", ri + 1, rj + 1, n);
        std::abort();
    }
    return 0;
}
