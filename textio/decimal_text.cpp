// Integers as decimal text.
#include "textio/decimal_text.hpp"

namespace textio {

void append_int(std::string& out, long long v) {
    char digits[24];
    int n = 0;
    // Negated as unsigned, since -v would overflow for the most negative value.
    unsigned long long m = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    // Lowest digit first; the body runs once even for 0, giving "0".
    do digits[n++] = static_cast<char>('0' + m % 10);
    while ((m /= 10) != 0);
    if (v < 0) out += '-';
    while (n > 0) out += digits[--n];
}

}  // namespace textio
