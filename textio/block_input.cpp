// Block input: a source connected as an input unit, read a block at a time
// (or taken whole from memory) and cut into records where they are.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "textio/connection_table.hpp"
#include "textio/connections.hpp"
#include "textio/io_failure.hpp"
#include "textio/source.hpp"

namespace textio {

namespace {

constexpr std::size_t in_block = std::size_t{1} << 20;         // bytes per read of input
constexpr std::size_t max_record = std::size_t{64} << 20;      // a longer record ends the run

// A record that never ends (an endless device, a stream without line feeds)
// would take all memory; it ends the run as memory that ran out does. The
// failure carries the unit and the line, which the text of 41 does not show.
[[noreturn]] void record_too_long(const input_file& in) {
    io_failure f;
    f.number = out_of_memory;
    f.unit = in.unit;
    f.file = in.path;
    f.line = in.records + 1;
    raise_io_failure(std::move(f));
}

long pull_bytes(input_file& in, char* p, std::size_t n) {
    long k;
    do k = in.pull ? in.pull(in.context, p, n) : static_cast<long>(::read(in.fd, p, n));
    while (k < 0 && errno == EINTR);
    return k;
}

// Called when [begin, end) holds no line feed: moves that partial record to the
// front, makes room for a block (more for a long record; back to a block when
// one is over) and reads it.
void refill(input_file& in) {
    const std::size_t rest = in.end - in.begin;
    if (rest > max_record + 1) record_too_long(in);  // + 1: a CR before the line feed to come
    if (in.begin > 0 && rest > 0) std::memmove(in.buf.data(), in.buf.data() + in.begin, rest);
    if (in.buf.size() > 2 * in_block && rest < in_block / 2) {
        byte_buffer block(in_block);
        std::memcpy(block.data(), in.buf.data(), rest);
        in.buf.swap(block);
    }
    // A regular file smaller than a block is read into a buffer of its size and
    // one byte more, to see its end: for a small input no block of 1 MiB is
    // mapped, faulted in and unmapped (in a batch child, per input).
    const bool small_whole = in.size > 0 && in.size < in_block;
    if (small_whole && in.buf.empty()) in.buf.resize(static_cast<std::size_t>(in.size) + 1);
    const std::size_t room = in.buf.size() - rest;
    if (room == 0 || (!small_whole && room < in_block / 2))
        in.buf.resize(std::max(in.buf.size() * 2, rest + in_block));
    in.data = in.buf.data();
    in.begin = 0;
    in.end = rest;
    in.no_lf_until = in.searched_back = rest;
    in.held_end = 0;
    const long k = pull_bytes(in, in.buf.data() + rest, in.buf.size() - rest);
    if (k < 0) raise_io_failure(read_error, in.unit, in.path, errno);
    if (k == 0) in.eof = true;
    in.end += static_cast<std::size_t>(k);
}

// Every carriage return before the line feed is dropped, so that CR CR LF
// reads like LF; so are those that end a last line without line feed.
std::string_view take_record(input_file& in, std::size_t stop, std::size_t next) {
    std::size_t len = stop - in.begin;
    while (len > 0 && in.data[in.begin + len - 1] == '\r') --len;
    if (len > max_record) record_too_long(in);
    std::string_view record(in.data + in.begin, len);
    in.begin = next;
    ++in.records;
    return record;
}

}  // namespace

void connect_input(int unit, const source& s) {
    auto in = std::make_unique<input_file>();
    in->unit = unit;
    in->path = s.path.empty() ? s.name : record_path(s.path, unit);
    switch (s.from) {
        case source::kind::file:
            in->fd = open_for_reading(unit, s.path, in->path);
            in->owns_fd = true;
            break;
        case source::kind::descriptor: in->fd = s.fd; break;
        case source::kind::memory:
            in->data = s.bytes.data();
            in->end = s.bytes.size();
            in->size = s.bytes.size();
            in->eof = true;
            break;
        case source::kind::stream:
            in->pull = s.pull;
            in->context = s.context;
            break;
    }
    struct stat st;
    if (in->fd >= 0 && ::fstat(in->fd, &st) == 0 && S_ISREG(st.st_mode)) in->size = static_cast<std::uint64_t>(st.st_size);
    connection c;
    c.unit = unit;
    c.path = in->path;
    c.in = std::move(in);
    add_connection(std::move(c));
}

input_file& input_unit(int unit) {
    connection* c = find(unit);
    if (c == nullptr || !c->in) raise_io_failure(end_of_file, unit, c ? c->path : std::string(), 0);
    return *c->in;
}

std::uint64_t input_size(int unit) { return input_unit(unit).size; }
std::uint64_t bytes_searched(int unit) { return input_unit(unit).bytes_searched; }
int unit_of(const input_file& in) { return in.unit; }
const std::string& file_of(const input_file& in) { return in.path; }

bool next_record(input_file& in, std::string_view& record) {
    for (;;) {
        const std::size_t from = std::max(in.begin, in.no_lf_until);
        if (from < in.end) {
            const void* nl = std::memchr(in.data + from, '\n', in.end - from);
            if (nl != nullptr) {
                const auto stop = static_cast<std::size_t>(static_cast<const char*>(nl) - in.data);
                in.bytes_searched += stop + 1 - from;
                record = take_record(in, stop, stop + 1);
                return true;
            }
            in.bytes_searched += in.end - from;
            in.no_lf_until = in.end;
        }
        if (in.eof) {
            if (in.begin == in.end) return false;
            record = take_record(in, in.end, in.end);  // last line without a line feed
            return true;
        }
        refill(in);
    }
}

std::string_view held_records(input_file& in) {
    for (;;) {
        if (in.held_end > in.begin) return std::string_view(in.data + in.begin, in.held_end - in.begin);
        const std::size_t from = std::max(in.begin, in.searched_back);
        if (from < in.end) {
            const void* nl = ::memrchr(in.data + from, '\n', in.end - from);
            const std::size_t after = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - in.data) + 1 : from;
            in.bytes_searched += in.end - (nl ? after - 1 : from);
            in.searched_back = in.end;
            if (nl != nullptr) {
                in.held_end = after;
                continue;
            }
        }
        if (in.eof) return {};
        refill(in);
    }
}

void pass_held(input_file& in, std::size_t bytes, std::size_t records) {
    in.begin += bytes;
    in.records += records;
}

std::uint64_t records_taken(const input_file& in) { return in.records; }

std::uint64_t records_taken(int unit) { return input_unit(unit).records; }

std::string_view input_start(int unit, std::size_t n) {
    input_file& in = input_unit(unit);
    if (in.begin != 0) return {};  // records were taken
    // A source of known size gives the n bytes without waiting; a pipe or a
    // stream only what its first read gives, so that a writer which keeps the
    // pipe open after a short file does not hold the run up.
    if (!in.eof && in.end == 0) refill(in);
    while (!in.eof && in.end < n && in.size > 0) refill(in);
    // refill takes what it holds for a partial record without line feed.
    in.no_lf_until = in.searched_back = in.held_end = 0;
    return std::string_view(in.data, std::min(n, in.end));
}

}  // namespace textio
