// Integers as decimal text, written without the C library's formatting.
#pragma once
#include <string>

namespace textio {

// Appends v in decimal, a minus sign first when negative.
void append_int(std::string& out, long long v);

}  // namespace textio
