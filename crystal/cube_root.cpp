// std::cbrt is within an ulp or so but not always nearest (3.375 gives
// 1.5000000000000002), so its result is moved to a neighbour while the cube of
// the midpoint towards that neighbour lies on the wrong side of x. The cubes are
// compared exactly in integers: a midpoint of two doubles has at most 55
// significant bits, its cube at most 165. No midpoint's cube equals a double,
// so there are no ties.
#include "crystal/cube_root.hpp"

#include <bit>
#include <cmath>
#include <cstdint>

#include "textio/numeric.hpp"

namespace mod_crystal {

namespace {

using textio::u128;

// 192-bit unsigned, limb 0 lowest.
struct u192 {
    std::uint64_t w[3];
};

int bit_length(const u192& v) {
    for (int i = 2; i >= 0; --i)
        if (v.w[i] != 0) return 64 * i + 64 - std::countl_zero(v.w[i]);
    return 0;
}

u192 cube(std::uint64_t m) {
    const u128 sq = static_cast<u128>(m) * m;  // m < 2^55
    const u128 lo = static_cast<u128>(static_cast<std::uint64_t>(sq)) * m;
    const u128 hi = static_cast<u128>(static_cast<std::uint64_t>(sq >> 64)) * m;
    u192 r;
    r.w[0] = static_cast<std::uint64_t>(lo);
    const u128 mid = (lo >> 64) + static_cast<std::uint64_t>(hi);
    r.w[1] = static_cast<std::uint64_t>(mid);
    r.w[2] = static_cast<std::uint64_t>(mid >> 64) + static_cast<std::uint64_t>(hi >> 64);
    return r;
}

u192 shifted(std::uint64_t x, int s) {  // x << s, 0 <= s < 128
    u192 r{{0, 0, 0}};
    const u128 v = static_cast<u128>(x) << (s % 64);
    const int limb = s / 64;
    r.w[limb] = static_cast<std::uint64_t>(v);
    if (limb + 1 < 3) r.w[limb + 1] = static_cast<std::uint64_t>(v >> 64);
    return r;
}

int compare(const u192& a, const u192& b) {
    for (int i = 2; i >= 0; --i)
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
}

// Sign of ((a + b) / 2)^3 - x for positive normal a < b, neighbours, and x.
int midpoint_cube_vs(double a, double b, double x) {
    const textio::binary_parts pa = textio::split_double(a), pb = textio::split_double(b), px = textio::split_double(x);
    const int e = pa.e < pb.e ? pa.e : pb.e;
    const std::uint64_t m = (pa.m << (pa.e - e)) + (pb.m << (pb.e - e));  // midpoint = m * 2^(e-1)
    const u192 c = cube(m);                                                 // cube = c * 2^(3e-3)
    const int lc = bit_length(c) + 3 * e - 3, lx = 53 + px.e;              // magnitudes
    if (lc != lx) return lc < lx ? -1 : 1;
    return compare(c, shifted(px.m, bit_length(c) - 53));
}

}  // namespace

double cube_root(double x) {
    if (x == 0.0 || !std::isfinite(x)) return std::cbrt(x);
    if (!std::isnormal(x)) return std::copysign(0.0, x);
    const double ax = std::fabs(x);
    double y = std::cbrt(ax);
    constexpr double inf = INFINITY;
    while (midpoint_cube_vs(y, std::nextafter(y, inf), ax) < 0) y = std::nextafter(y, inf);
    while (midpoint_cube_vs(std::nextafter(y, 0.0), y, ax) > 0) y = std::nextafter(y, 0.0);
    return std::copysign(y, x);
}

}  // namespace mod_crystal
