// fstop: a framed message on a unit, then the silent stop.
#include <string_view>

#include "mod_comp/mod_comp.hpp"
#include "textio/fields.hpp"
#include "textio/stops.hpp"

namespace mod_comp {

namespace {

constexpr std::string_view frame = "-----------------------------------------------";
static_assert(frame.size() == 47);

}  // namespace

void fstop(const std::int32_t& unit, const std::string_view& message) {
    using namespace textio;
    write(unit, {skip_columns(5), char_natural(frame)});
    write(unit, {skip_columns(5), char_natural(message)});
    write(unit, {skip_columns(5), char_natural(frame)});
    stop_silently();
}

}  // namespace mod_comp
