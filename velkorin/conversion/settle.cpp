// Settling a conversion: the catch sequence, and an input's outcome from it.
#include "velkorin/conversion/settle.hpp"

#include <new>
#include <string>
#include <utility>

#include "textio/connections.hpp"
#include "textio/diagnostics.hpp"
#include "textio/fields.hpp"
#include "velkorin/input/descriptor_io.hpp"
#include "velkorin/input/gzip_source.hpp"
#include "velkorin/input/input_source.hpp"

namespace velkorin {

// Runs one conversion and turns the way it ends into a value. settle maps each exception it
// catches to an end, and convert_input wraps it for one input: it owns the gzip state and label
// findings that the conversion fills through pointers, then builds the outcome from both.
settled settle(const textio::source& source, std::string_view output_path, const conversion& how, bool told) {
    settled s;
    try {
        convert(source, output_path, how);
        // Inside the try, so that an io_failure raised by this close is settled as failed, not
        // converted.
        textio::close_all(true);
    } catch (const textio::refusal& r) {
        if (told && how.to_standard_output) write_text(2, r.line + "\n");
        if (told && !how.to_standard_output) textio::write(textio::unit_stdout, {textio::char_natural(r.line)});
        s.how = settled::end::refused;
        s.refusal = r;
    } catch (const textio::silent_stop&) {
        s.how = settled::end::stopped;
    } catch (const textio::io_failure& f) {
        if (told) textio::fatal_io_diagnostic(f);
        s.how = settled::end::failed;
        s.failure = f;
    } catch (const std::bad_alloc&) {
        s.failure = textio::capture_io_failure(textio::out_of_memory, 0, "");
        if (told) textio::fatal_io_diagnostic(s.failure);
        s.how = settled::end::failed;
    }
    // Every other end: only standard output can hold anything, and a line that
    // cannot be written there leaves the status as it is.
    textio::close_all(false);
    return s;
}

outcome convert_input(const input& in, const stru_options& stru, bool check, bool alone, bool told) {
    gzip_input gz;
    std::string labels_named;
    labels_found labels;
    // Positional, so the order must match the fields of conversion; the pointers are to locals
    // that outlive settle.
    const conversion how{in.output == "-", check, &stru, &gz, in.path, alone, &labels_named, &labels, in.stru, in.magmom};
    const textio::source source = source_for(in, gz);
    const settled s = settle(source, in.output, how, told);
    outcome o;
    if (s.how == settled::end::refused) o = refused_outcome(s.refusal.status, s.refusal.line);
    // A silent stop matches neither test and keeps status 0 with an empty message.
    if (s.how == settled::end::failed) o = failure_outcome(s.failure, source.name);
    release(gz);
    // Set only now, since the assignments above replace the whole outcome.
    o.labels_named = std::move(labels_named);
    // After a failure the findings may be partial: with --elements but species not yet resolved,
    // the origin is unknown.
    o.labels = labels_origin(how, labels);
    o.dropped = labels.dropped;
    if (o.status == 0) o.notice = in.stru ? dropped_notice(labels.dropped) : labels_notice(o.labels, labels);
    return o;
}

}  // namespace velkorin
