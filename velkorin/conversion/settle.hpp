// The one catch sequence of a conversion: every way it can end turned into a
// value, with the end-of-run close; and one input converted in this process, as
// the run of one input and a batch child convert it.
#pragma once
#include <cstdint>
#include <string_view>

#include "textio/io_failure.hpp"
#include "textio/source.hpp"
#include "textio/stops.hpp"
#include "velkorin/conversion/outcome.hpp"
#include "velkorin/conversion/run.hpp"
#include "velkorin/input/input.hpp"
#include "velkorin/species/stru_options.hpp"

namespace velkorin {

// How a conversion ended: converted, refused (its refusal), stopped silently, or
// failed (its io_failure; out of memory outside the reader's tables is failure 41).
struct settled {
    enum class end : std::uint8_t { converted, refused, stopped, failed };
    end how = end::converted;
    textio::refusal refusal{0, {}};
    textio::io_failure failure;
};

// Converts the source and closes every connection: the end-of-run close after a
// conversion (a refused write of the output's last records is a failure like any
// other), the plain close after every other end. `told`: a refusal's line and a
// failure's diagnostic are printed as the run that names no input prints them
// (the refusal on standard error when STRU goes to standard output).
settled settle(const textio::source& source, std::string_view output_path, const conversion& how, bool told);

// Converts one input with the run's STRU options; every end is in the outcome.
// `alone`: the run's only input, whose species option LABELs must each name one
// of its species. `told` as for settle. The caller has set the stop signals
// (catch_stop_signals).
outcome convert_input(const input& in, const stru_options& stru, bool check, bool alone, bool told);

}  // namespace velkorin
