// Outcomes of refusals and fatal diagnostics, as a batch child reports them.
#include "velkorin/conversion/outcome.hpp"

#include <algorithm>

#include "mod_poscar/where_line.hpp"
#include "textio/diagnostics.hpp"
#include "textio/io_failure.hpp"
#include "textio/messages.hpp"

namespace velkorin {

outcome refused_outcome(int status, std::string_view line) {
    outcome o;
    o.status = status;
    o.message = line.substr(std::min(line.size(), line.find_first_not_of(' ')));
    return o;
}

outcome failure_outcome(const textio::io_failure& f, std::string_view name) {
    outcome o;
    o.status = f.number;
    // The severe line is the one after the optional system line; the traceback follows it.
    const std::string text = textio::format_diagnostic(f);
    if (f.system_error != 0) o.system = text.substr(0, text.find('\n'));
    const std::string_view head = textio::messages::severe_header.substr(0, textio::messages::severe_header.find('('));
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line(text.data() + start, end - start);
        if (line.starts_with(head)) {
            o.message = line;
            break;
        }
        start = end + 1;
    }
    // The batch line names the input itself.
    o.where = mod_poscar::where_without_name(f.where, name);
    return o;
}

}  // namespace velkorin
