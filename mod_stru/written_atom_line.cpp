// The atom line in the columns velkorin's writer gives it, read by position:
// sixteen decimals as two blocks of eight digits, no scan of blanks.
#include <cstdint>
#include <cstring>

#include "mod_stru/atom_line.hpp"
#include "textio/number_scan.hpp"

namespace mod_stru {

namespace {

constexpr std::size_t field = 25;      // columns of a number
constexpr std::size_t point = 8;       // the decimal point's column in it
constexpr std::size_t decimals = 16;
constexpr char tail[] = "  m  F  F  F";  // F: a flag
constexpr std::size_t tail_bytes = sizeof tail - 1;
constexpr std::size_t record_bytes = 3 * field + tail_bytes;

// Eight digit characters, the first at the lowest byte (as fast_float tests them).
bool eight_digits(std::uint64_t v) {
    return ((v & 0xF0F0F0F0F0F0F0F0) | (((v + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) == 0x3333333333333333;
}

// Their value: pairs, then fours, then the eight, by multiplication.
std::uint32_t eight_digit_value(std::uint64_t v) {
    v -= 0x3030303030303030;
    v = v * 10 + (v >> 8);
    return static_cast<std::uint32_t>(
        (((v & 0x000000FF000000FF) * 0x000F424000000064) + (((v >> 16) & 0x000000FF000000FF) * 0x0000271000000001)) >> 32);
}

// One field: blanks, an optional minus, 1 to 4 digits, the point, 16 digits.
// The value is the digits' quotient by 10^16, correctly rounded, as the plain
// number read gives it.
bool field_value(const char* f, double& v) {
    std::uint64_t a, b;
    std::memcpy(&a, f + point + 1, 8);
    std::memcpy(&b, f + point + 9, 8);
    if (f[point] != '.' || !eight_digits(a) || !eight_digits(b)) return false;
    std::uint64_t whole = 0, scale = 1;
    std::size_t k = point;
    while (k > 0 && f[k - 1] >= '0' && f[k - 1] <= '9' && point - k < 4) {
        --k;
        whole += static_cast<std::uint64_t>(f[k] - '0') * scale;
        scale *= 10;
    }
    if (k == point) return false;
    const bool negative = k > 0 && f[k - 1] == '-';
    if (negative) --k;
    while (k > 0)
        if (f[--k] != ' ') return false;
    // At most 1843 before the point: the 20 digits stay below 2^64.
    if (whole > 1843) return false;
    const std::uint64_t w = whole * 10000000000000000u + std::uint64_t{eight_digit_value(a)} * 100000000u + eight_digit_value(b);
    v = w == 0 ? 0.0 : textio::decimal_quotient(w, static_cast<int>(decimals));
    if (negative) v = -v;
    return true;
}

}  // namespace

bool written_atom_line(std::string_view record, double* position, std::uint8_t* moves) {
    if (record.size() != record_bytes) return false;
    const char* r = record.data();
    for (int k = 0; k < 3; ++k)
        if (!field_value(r + k * field, position[k])) return false;
    const char* t = r + 3 * field;
    for (std::size_t k = 0; k < tail_bytes; ++k) {
        if (tail[k] != 'F') {
            if (t[k] != tail[k]) return false;
            continue;
        }
        if (t[k] != '0' && t[k] != '1') return false;
        moves[(k - 5) / 3] = static_cast<std::uint8_t>(t[k] - '0');
    }
    return true;
}

}  // namespace mod_stru
