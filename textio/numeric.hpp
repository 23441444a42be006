// Numeric helpers shared by the reading and writing of numbers and by the
// geometry above: the 128-bit integers, a double split into its binary parts,
// and the ASCII digit and letter tests.
#pragma once
#include <bit>
#include <cstdint>

namespace textio {

__extension__ typedef unsigned __int128 u128;
__extension__ typedef __int128 i128;

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A finite non-zero magnitude as m * 2^e: for a normal double 2^52 <= m < 2^53,
// for a subnormal m < 2^52 and e = -1074.
struct binary_parts {
    std::uint64_t m;
    int e;
};

inline binary_parts split_double(double v) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    if (biased == 0) return {fraction, -1074};
    return {fraction | (std::uint64_t{1} << 52), biased - 1075};
}

}  // namespace textio
