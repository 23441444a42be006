// The atom tails, block by block, in a buffer made once per writer.
#include "mod_stru/atom_tails.hpp"

#include <algorithm>
#include <cstring>

#include "textio/shortest_decimal.hpp"

namespace mod_stru {

char* put_shortest(char* out, double v) { return out + textio::put_shortest(out, v); }

// The buffers hold a block, or all atoms when fewer: a small structure's
// writer then touches no memory it does not use.
atom_tails::atom_tails(std::size_t atoms, const std::int8_t* flags, const std::vector<moment_run>& moments,
                       bool noncollinear)
    : flags_(flags),
      run_(moments.data()),
      with_moments_(!moments.empty()),
      components_(noncollinear ? 3 : 1),
      widest_(12 + (with_moments_ ? 5 + static_cast<std::size_t>(components_) * (2 + shortest_max) : 0)),
      text_(std::min(block, atoms) * widest_),
      ends_(std::min(block, atoms)) {}

// The moments in atom order, value by value, across the runs.
double atom_tails::next_moment() {
    if (used_ == run_->count) {
        ++run_;
        used_ = 0;
    }
    ++used_;
    return run_->value;
}

textio::row_tails atom_tails::next(std::size_t first, std::size_t count) {
    char* out = text_.data();
    for (std::size_t r = 0; r < count; ++r) {
        std::memcpy(out, "  m  1  1  1", 12);
        if (flags_ != nullptr)
            for (int a = 0; a < 3; ++a) out[5 + 3 * a] = flags_[3 * (first + r) + a] != 0 ? '1' : '0';
        out += 12;
        if (with_moments_) {
            std::memcpy(out, "  mag", 5);
            out += 5;
            for (int c = 0; c < components_; ++c) {
                *out++ = ' ';
                *out++ = ' ';
                out = put_shortest(out, next_moment());
            }
        }
        ends_[r] = static_cast<std::size_t>(out - text_.data());
    }
    return {text_.data(), ends_.data(), widest_};
}

}  // namespace mod_stru
