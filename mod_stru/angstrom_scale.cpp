// The doubles x with x / bohr == c form one run around c * bohr (division by a
// positive constant is monotonic), at most a few apart; the scale is the
// shortest decimal of any of them.
#include "mod_stru/angstrom_scale.hpp"

#include <charconv>
#include <cmath>

#include "mod_stru/bohr.hpp"
#include "textio/shortest_decimal.hpp"

namespace mod_stru {

namespace {

// Steps from c * bohr searched on each side; the run of doubles that divide to
// c lies within one or two.
constexpr int reach = 4;

}  // namespace

std::string angstrom_scale(double lattice_constant) {
    const double product = lattice_constant * bohr;
    std::string best;
    double best_distance = 0.0;
    double x = product;
    for (int step = 0; step < reach; ++step) x = std::nextafter(x, -HUGE_VAL);
    for (int step = 0; step <= 2 * reach; ++step, x = std::nextafter(x, HUGE_VAL)) {
        if (x / bohr != lattice_constant) continue;
        char text[textio::shortest_most];
        const std::size_t n = textio::put_shortest(text, x);
        const double distance = std::fabs(x - product);
        // Of two as short, the nearer to the product.
        if (best.empty() || n < best.size() || (n == best.size() && distance < best_distance)) {
            best.assign(text, n);
            best_distance = distance;
        }
    }
    if (!best.empty()) return best;
    char text[32];
    return {text, std::to_chars(text, text + sizeof text, product, std::chars_format::general, 17).ptr};
}

double angstrom_scale_value(const std::string& scale) {
    double v = 0.0;
    std::from_chars(scale.data(), scale.data() + scale.size(), v);
    return v;
}

}  // namespace mod_stru
