// libFuzzer target: position records read in bulk (read_plain_rows, with
// read_values for each record it leaves) against one read_values per row, on a
// file made from the input bytes. The first byte picks the row (three reals,
// with three flags when odd), whether the rest is repeated to over 300 KB or
// to over 1.2 MB (records then cross the 1 MiB blocks of input), and whether a
// line of 3 MB without a line feed follows (a long record beside records the
// bulk reader leaves to the one-by-one read).
// Both ways must store the same values bit for bit (the row where the bulk
// reader stops may hold values it stored; a row read another way is set to its
// fresh value first, as the POSCAR reader does), fail at the same row with
// the same failure, and leave the file at the same record.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "textio/connections.hpp"
#include "textio/freeformat.hpp"
#include "textio/io_failure.hpp"
#include "velkorin/conversion/fpmode.hpp"

namespace {

constexpr int unit = 2;
std::string path;

[[noreturn]] void fault(const char* what, std::size_t row) {
    std::fprintf(stderr, "\n*** velkorin fuzz rows: %s (row %zu)\n", what, row);
    std::abort();
}

struct outcome {
    std::vector<double> reals;
    std::vector<std::int32_t> flags;
    std::size_t rows_read = 0;  // before the failure, or all
    int failure = 0;
    std::string next;  // the record after the rows, or the failure of reading it
};

void one_row(std::size_t i, bool with_flags, outcome& o) {
    std::vector<textio::target> t = {textio::real_target(o.reals[3 * i]), textio::real_target(o.reals[3 * i + 1]),
                                     textio::real_target(o.reals[3 * i + 2])};
    if (with_flags)
        for (int k = 0; k < 3; ++k) t.push_back(textio::flag_target(o.flags[3 * i + k]));
    textio::read_values(unit, t);
}

outcome read_rows(std::size_t n, bool with_flags, bool bulk) {
    outcome o;
    o.reals.assign(3 * n, 7777.0);
    o.flags.assign(3 * n, 7777);
    textio::connect_input(unit, textio::file_source(path));
    try {
        for (std::size_t i = 0; i < n;) {
            if (bulk) {
                i += textio::read_plain_rows(unit, n - i, 3, &o.reals[3 * i], with_flags ? 3 : 0,
                                             with_flags ? &o.flags[3 * i] : nullptr);
                o.rows_read = i;
                if (i == n) break;
                // The row the bulk read stopped at may hold values; a null keeps what a fresh row holds.
                std::fill_n(&o.reals[3 * i], 3, 7777.0);
                std::fill_n(&o.flags[3 * i], 3, 7777);
            }
            one_row(i, with_flags, o);
            o.rows_read = ++i;
        }
        o.next = std::string(textio::read_record(unit));
    } catch (const textio::io_failure& f) {
        o.failure = f.number;
    }
    textio::close_unit(unit);
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velkorin::set_floating_point_mode();
    char dir[] = "/tmp/velkorin-fuzz-rows-XXXXXX";
    if (::mkdtemp(dir) == nullptr) fault("cannot make a directory", 0);
    path = std::string(dir) + "/POSCAR";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool with_flags = (data[0] & 1) != 0;
    const std::size_t repeat_to = (data[0] & 2) == 0 ? 0 : (data[0] & 4) == 0 ? 300000 : 1200000;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (!text.empty()) {
        const std::string once = text;
        while (text.size() < repeat_to) text += once;
    }
    if ((data[0] & 8) != 0) {
        const char c = text.empty() || text.back() == '\n' ? ' ' : text.back();
        text.append(3u << 20, c);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) fault("cannot write", 0);
    ::close(fd);
    // As many rows as the file has records, plus one past them: the end of the
    // file is met both inside and after the rows.
    std::size_t records = 1;
    for (char c : text) records += c == '\n';
    const std::size_t n = std::min<std::size_t>(records + 1, 200000);
    const outcome a = read_rows(n, with_flags, false), b = read_rows(n, with_flags, true);
    if (a.failure != b.failure) fault("failures differ", a.rows_read);
    if (a.rows_read != b.rows_read) fault("rows read differ", a.rows_read);
    const std::size_t m = a.rows_read;
    if (std::memcmp(a.reals.data(), b.reals.data(), 3 * m * sizeof(double)) != 0) fault("reals differ", m);
    if (with_flags && std::memcmp(a.flags.data(), b.flags.data(), 3 * m * sizeof(std::int32_t)) != 0)
        fault("flags differ", m);
    if (a.next != b.next) fault("the record after the rows differs", m);
    return 0;
}
