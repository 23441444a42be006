// One input converted in this process, told as the run of one input tells it.
#include "velkorin/batch/single_run.hpp"

#include <string>

#include "velkorin/batch/batch.hpp"
#include "velkorin/batch/batch_lines.hpp"
#include "velkorin/cli/inputs.hpp"
#include "velkorin/conversion/settle.hpp"
#include "velkorin/input/descriptor_io.hpp"

namespace velkorin {

int run_single(const input& in, const command_line& c, report_file& report) {
    outcome o;
    if (c.no_clobber && output_exists(in)) {
        o = skipped_outcome(in);
        if (!c.quiet) write_text(2, std::string(given_name(in)) + ": " + o.message + "\n");
    } else {
        const bool named = names_inputs(c);
        o = convert_input(in, c.stru, c.check, true, !named);
        if (named && o.status != 0) write_text(2, failure_lines(line_name(in), o));
        // A run that names its input says where labels without a names line came from.
        if (named && !o.notice.empty() && !c.quiet) write_text(2, notice_line(line_name(in), o));
    }
    add_line(report, given_name(in), in.output, o.status == 0 && !o.skipped && !c.check, o);
    return o.status;
}

}  // namespace velkorin
