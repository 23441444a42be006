// The table of connections: units looked up, closed one by one, and the
// end-of-run close.
#include "textio/connections.hpp"

#include <unistd.h>

#include "textio/connection_table.hpp"
#include "textio/io_failure.hpp"
#include "textio/new_files.hpp"

namespace textio {

namespace connection_detail {

namespace {

// Unit 6 (standard output) is pre-connected.
[[gnu::noinline]] std::vector<connection> initial_table() {
    std::vector<connection> v;
    connection c;
    c.unit = unit_stdout;
    c.path = "/dev/stdout";
    c.out = std::make_unique<output_file>();
    c.out->fd = STDOUT_FILENO;
    c.out->owns_fd = false;
    c.out->cut_pending = false;
    v.push_back(std::move(c));
    return v;
}

}  // namespace

std::vector<connection>& table() {
    static std::vector<connection> t = initial_table();
    return t;
}

}  // namespace connection_detail

connection* find(int unit) {
    for (connection& c : connection_detail::table())
        if (c.unit == unit) return &c;
    return nullptr;
}

namespace {

using connection_detail::table;

// A new file takes its output's place only after a clean close.
void commit(connection& c) {
    output_file& o = *c.out;
    o.fd = -1;
    bool at_close = false;
    if (const int err = commit_new_file(o.fresh, o.name, at_close))
        raise_io_failure(at_close ? write_error : open_failure, c.unit, c.path, err);
}

void close_connection(connection& c, bool raise_errors) {
    if (c.out) {
        output_file& o = *c.out;
        if (o.fresh.slot >= 0 && (!raise_errors || o.failed)) {
            // The run did not end well, or a write was refused (and raised): the
            // output stays as it was.
            discard_new_file(o.fresh);
            o.fd = -1;
        } else if (raise_errors) {
            // A refusal leaves a new file to the connection's end, which removes it.
            flush(c);
            cut_to_written(c);
        } else {
            try {
                flush(c);
                cut_to_written(c);
            } catch (const io_failure&) {
            }
        }
        if (o.fresh.slot >= 0) {
            commit(c);
        } else if (o.owns_fd && o.fd >= 0) {
            ::close(o.fd);
            o.fd = -1;
        }
    }
    if (c.in && c.in->owns_fd && c.in->fd >= 0) {
        ::close(c.in->fd);
        c.in->fd = -1;
    }
}

}  // namespace

void add_connection(connection c) {
    table().push_back(std::move(c));
}

void connect_memory_output(int unit, std::string& into) {
    close_unit(unit);
    connection c;
    c.unit = unit;
    c.path = "memory";
    c.out = std::make_unique<output_file>();
    c.out->owns_fd = false;
    c.out->memory = &into;
    add_connection(std::move(c));
}

bool is_connected(int unit) { return find(unit) != nullptr; }

void close_unit(int unit) {
    auto& t = table();
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].unit != unit) continue;
        connection c = std::move(t[i]);
        t.erase(t.begin() + static_cast<std::ptrdiff_t>(i));
        close_connection(c, true);
        return;
    }
}

void close_all(bool raise_errors) {
    auto& t = table();
    bool have_failure = false;
    io_failure first;
    for (auto& c : t) {
        try {
            close_connection(c, raise_errors);
        } catch (const io_failure& f) {
            if (!have_failure) first = f;
            have_failure = true;
        }
    }
    // Standard output stays pre-connected; everything else is gone.
    std::erase_if(t, [](const connection& c) { return c.unit != unit_stdout; });
    if (have_failure) throw first;
}

}  // namespace textio
