// The --report file: its new file, lines written in blocks, and its rename into place.
#include "velkorin/cli/report_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "textio/connections.hpp"
#include "velkorin/cli/command_texts.hpp"
#include "velkorin/cli/report_json.hpp"
#include "velkorin/cli/usage_error.hpp"
#include "velkorin/input/descriptor_io.hpp"
#include "velkorin/input/new_file_prefix.hpp"

namespace velkorin {

// The source keeps fd -1 and a blank new_file, so the new file has one owner and is not discarded
// twice.
report_file::report_file(report_file&& other) noexcept
    : fd(std::exchange(other.fd, -1)),
      path(std::move(other.path)),
      fresh(std::exchange(other.fresh, textio::new_file{})),
      error(other.error),
      pending(std::move(other.pending)) {}

report_file::~report_file() {
    if (fresh.slot >= 0) textio::discard_new_file(fresh);
}

report_file open_report(const std::string& path) {
    report_file r;
    r.path = path;
    if (path == "-") {
        // Standard output is borrowed: close_report flushes to descriptor 1 but does not close it.
        r.fd = 1;
        return r;
    }
    int err = 0;
    switch (textio::begin_new_file(path, textio::record_path(path, 0), new_file_prefix, r.fresh, err)) {
        case textio::new_file_plan::made: r.fd = r.fresh.fd; break;
        case textio::new_file_plan::direct:
            r.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (r.fd < 0) err = errno;
            break;
        case textio::new_file_plan::failed: break;
    }
    // Both failing cases end here with fd still -1. Past this point -1 means that no report was
    // asked for, so returning it would drop every line silently.
    if (r.fd < 0) throw usage_error{filled(texts::report_unwritable, {path, std::strerror(err)})};
    return r;
}

void add_line(report_file& r, std::string_view input, std::string_view output, bool wrote, const outcome& o) {
    if (r.fd < 0) return;
    append_report_line(r.pending, input, output, wrote, o);
    // The test comes after a whole line is appended, so a block never ends inside one: 65,500
    // bytes pending plus a line of 100 go out together as 65,600.
    if (r.pending.size() >= (std::size_t{1} << 16)) flush(r);
}

void flush(report_file& r) {
    // A full disk loses report lines, never a conversion; close_report says so.
    if (r.fd >= 0 && r.error == 0) r.error = write_text(r.fd, r.pending);
    // Cleared after a refused write too, or the text would pile up for the rest of the run.
    r.pending.clear();
}

int close_report(report_file& r) {
    if (r.fd < 0) return 0;
    flush(r);
    // With fd back at -1, a second close_report returns 0 and a late add_line does nothing.
    const int fd = std::exchange(r.fd, -1);
    if (r.fresh.slot >= 0) {
        if (r.error != 0) {
            textio::discard_new_file(r.fresh);
            return r.error;
        }
        bool at_close = false;
        return textio::commit_new_file(r.fresh, r.path, at_close);
    }
    // On Linux an interrupted close has still released the descriptor, so EINTR is no failure. An
    // earlier write error is kept over one from close.
    if (fd != 1 && ::close(fd) != 0 && errno != EINTR && r.error == 0) r.error = errno;
    return r.error;
}

}  // namespace velkorin
