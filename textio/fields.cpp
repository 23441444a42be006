// Placeholder until the exact field forms land.
#include "textio/fields.hpp"

#include "textio/connections.hpp"

namespace textio {

std::string render(std::initializer_list<field> layout) {
    std::string out;
    for (const field& f : layout) {
        switch (f.f) {
            case field::form::text_literal:
            case field::form::char_natural: out += f.text; break;
            case field::form::record_end: out += '\n'; break;
            default: break;
        }
    }
    out += '\n';
    return out;
}

void write(int unit, std::initializer_list<field> layout) {
    std::string r = render(layout);
    std::string_view v(r);
    while (!v.empty()) {
        auto nl = v.find('\n');
        put_record(unit, v.substr(0, nl));
        v.remove_prefix(nl + 1);
    }
}

char* put_fixed(char* out, double, int w, int) {
    for (int i = 0; i < w; ++i) *out++ = '*';
    return out;
}

bool fits_fixed(double, int, int) { return true; }

}  // namespace textio
