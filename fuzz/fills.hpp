// The match of a refusal line against its table entry, for the fuzz targets.
#pragma once
#include <string_view>

// Whether the line is the format with its %d filled by digits and its %s by
// any text.
inline bool fills(std::string_view format, std::string_view line) {
    if (format.empty()) return line.empty();
    if (format.substr(0, 2) == "%d") {
        std::size_t n = 0;
        while (n < line.size() && line[n] >= '0' && line[n] <= '9') ++n;
        for (std::size_t k = n; k >= 1; --k)
            if (fills(format.substr(2), line.substr(k))) return true;
        return false;
    }
    if (format.substr(0, 2) == "%s") {
        for (std::size_t k = 0; k <= line.size(); ++k)
            if (fills(format.substr(2), line.substr(k))) return true;
        return false;
    }
    return !line.empty() && line[0] == format[0] && fills(format.substr(1), line.substr(1));
}
