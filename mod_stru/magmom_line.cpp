// MAGMOM from the per-atom extras: the atoms walked once in order beside the
// extras' lists (each in atom order), values run-length coded as they come.
#include "mod_stru/magmom_line.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "textio/shortest_decimal.hpp"

namespace mod_stru {

namespace {

// Values as INCAR runs: a value repeated n times is n*v.
class runs {
  public:
    explicit runs(std::string& out) : out_(out) {}
    void add(double v) {
        if (count_ != 0 && std::bit_cast<std::uint64_t>(v) == std::bit_cast<std::uint64_t>(value_)) {
            ++count_;
            return;
        }
        flush();
        value_ = v;
        count_ = 1;
    }
    void flush() {
        if (count_ == 0) return;
        out_ += ' ';
        if (count_ > 1) {
            char text[24];
            out_.append(text, std::to_chars(text, text + sizeof text, count_).ptr);
            out_ += '*';
        }
        textio::append_shortest(out_, value_);
        count_ = 0;
    }

  private:
    std::string& out_;
    double value_ = 0.0;
    std::uint64_t count_ = 0;
};

struct sine_cosine {
    double sine, cosine;
};

// Of an angle in degrees: exactly 0 and +-1 at multiples of 90 degrees, where
// the radian value would give 6.1e-17 for cos 90.
sine_cosine of_degrees(double degrees) {
    const double turn = std::fmod(degrees, 360.0);  // exact
    if (std::fmod(turn, 90.0) == 0.0) {
        static constexpr sine_cosine quarter[4] = {{0.0, 1.0}, {1.0, 0.0}, {0.0, -1.0}, {-1.0, 0.0}};
        return quarter[(static_cast<int>(turn / 90.0) + 4) % 4];
    }
    const double radians = turn * (std::numbers::pi / 180.0);
    return {std::sin(radians), std::cos(radians)};
}

// The entry of one list for atom a, or null; the cursor moves past the atoms before it.
const atom_numbers* entry(const std::vector<atom_numbers>& list, std::size_t& at, std::size_t a) {
    while (at < list.size() && list[at].atom < a) ++at;
    return at < list.size() && list[at].atom == a ? &list[at] : nullptr;
}

bool noncollinear(const stru_file& f) {
    if (!f.angle1.empty() || !f.angle2.empty()) return true;
    for (const atom_numbers& m : f.moments)
        if (m.count == 3) return true;
    return false;
}

}  // namespace

bool has_moments(const stru_file& f) {
    if (!f.moments.empty() || !f.angle1.empty() || !f.angle2.empty()) return true;
    for (const species_block& b : f.blocks)
        if (b.magnetism != 0.0) return true;
    return false;
}

std::string magmom_line(const stru_file& f) {
    std::string out = "MAGMOM =";
    runs values(out);
    const bool three = noncollinear(f);
    std::size_t at_moment = 0, at_angle1 = 0, at_angle2 = 0;
    std::size_t a = 0;
    for (const species_block& b : f.blocks) {
        for (std::int32_t i = 0; i < b.atoms; ++i, ++a) {
            const atom_numbers* mag = entry(f.moments, at_moment, a);
            const atom_numbers* a1 = entry(f.angle1, at_angle1, a);
            const atom_numbers* a2 = entry(f.angle2, at_angle2, a);
            if (mag != nullptr && mag->count == 3) {
                for (const double v : mag->values) values.add(v);
                continue;
            }
            const double m = mag != nullptr ? mag->values[0] : b.magnetism;
            if (!three) {
                values.add(m);
            } else if (a1 == nullptr && a2 == nullptr) {
                values.add(0.0);
                values.add(0.0);
                values.add(m);
            } else {
                const sine_cosine polar = of_degrees(a1 != nullptr ? a1->values[0] : 0.0);
                const sine_cosine azimuth = of_degrees(a2 != nullptr ? a2->values[0] : 0.0);
                values.add((m * polar.sine) * azimuth.cosine);
                values.add((m * polar.sine) * azimuth.sine);
                values.add(m * polar.cosine);
            }
        }
    }
    values.flush();
    out += '\n';
    return out;
}

}  // namespace mod_stru
