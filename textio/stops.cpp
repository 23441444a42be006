// Texts in the form of the refusal lines, filled with their values.
#include "textio/stops.hpp"

#include "textio/decimal_text.hpp"

namespace textio {

std::string filled(std::string_view f, std::initializer_list<refusal_value> values) {
    const refusal_value* next = values.begin();
    std::string line;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '%' && i + 1 < f.size() && (f[i + 1] == 'd' || f[i + 1] == 's') && next != values.end()) {
            if (next->is_text) line += next->text;
            else append_int(line, next->number);
            ++next;
            ++i;
            continue;
        }
        line += f[i];
    }
    return line;
}

}  // namespace textio
