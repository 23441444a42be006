// Connections in the test's own process: the work of cutting records stays in
// proportion to the input, a record has a bound, and an output pipe whose
// reader has gone is a write error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "mod_poscar/poscar.hpp"
#include "support.hpp"
#include "textio/connections.hpp"
#include "textio/freeformat.hpp"
#include "textio/io_failure.hpp"
#include "textio/source.hpp"

namespace {

constexpr int unit = 2;

// Bytes pulled at most `step` at a time, as a pipe gives them; after the text,
// `endless` repeats its last byte for ever.
struct trickle {
    std::string bytes;
    std::size_t step;
    bool endless = false;
    std::size_t at = 0;
    static long pull(void* c, char* out, std::size_t n) {
        auto& t = *static_cast<trickle*>(c);
        if (t.endless && t.at == t.bytes.size()) {
            const std::size_t k = std::min(n, t.step);
            std::memset(out, t.bytes.back(), k);
            return static_cast<long>(k);
        }
        const std::size_t k = std::min({n, t.step, t.bytes.size() - t.at});
        std::memcpy(out, t.bytes.data() + t.at, k);
        t.at += k;
        return static_cast<long>(k);
    }
};

// 200,000 position records that the bulk reader leaves to the one-by-one read
// (1,2,3), and a line of 20 MB without a line feed after them: each record
// asks the bulk reader first, as the POSCAR reader does, and no byte may be
// searched for a line feed again and again.
TEST(RecordWork, InProportionToTheInputBesideALongRecord) {
    const std::size_t rows = 200000;
    std::string text;
    for (std::size_t i = 0; i < rows; ++i)
        text += std::to_string(i % 97) + "," + std::to_string(i / 97 % 97) + "," + std::to_string(i / 9409) + "\n";
    text += std::string(20u << 20, 'y');
    testing_support::scratch_dir d;
    d.put("POSCAR", text);
    trickle pipe{text, 1u << 16};
    const textio::source sources[] = {textio::file_source(d.file("POSCAR")),
                                      textio::stream_source(&trickle::pull, &pipe, "a pipe")};
    for (const auto& s : sources) {
        SCOPED_TRACE(s.name);
        textio::connect_input(unit, s);
        std::vector<double> v(3 * rows);
        for (std::size_t i = 0; i < rows;) {
            i += textio::read_plain_rows(unit, rows - i, 3, &v[3 * i], 0, nullptr);
            if (i == rows) break;
            const textio::target t[] = {textio::real_target(v[3 * i]), textio::real_target(v[3 * i + 1]),
                                        textio::real_target(v[3 * i + 2])};
            textio::read_values(unit, t);
            ++i;
        }
        EXPECT_EQ(v[3 * (rows - 1)], static_cast<double>((rows - 1) % 97));
        EXPECT_EQ(textio::read_record(unit).size(), 20u << 20);
        EXPECT_LE(textio::bytes_searched(unit), 2 * text.size());
        textio::close_unit(unit);
    }
}

// The start of the input, looked at before any record is read: a file's or a
// string's first 4096 bytes, a pipe's or a stream's first read, never waited
// for; the records are then read from the start.
TEST(RecordWork, TheStartOfTheInputBeforeAnyRecord) {
    std::string text;
    for (int i = 0; text.size() < 6000; ++i) text += "record " + std::to_string(i) + "\n";
    testing_support::scratch_dir d;
    d.put("in", text);
    for (const auto& s : {textio::file_source(d.file("in")), textio::memory_source(text, "a string")}) {
        textio::connect_input(unit, s);
        EXPECT_EQ(textio::input_start(unit, 4096), text.substr(0, 4096));
        EXPECT_EQ(std::string(textio::read_record(unit)), "record 0");
        EXPECT_EQ(textio::input_start(unit, 4096), "");  // once records are taken
        textio::close_unit(unit);
    }
    for (std::size_t step : {std::size_t{1}, std::size_t{100}, std::size_t{1} << 20}) {
        SCOPED_TRACE(step);
        trickle t{text, step};
        textio::connect_input(unit, textio::stream_source(&trickle::pull, &t, "a stream"));
        EXPECT_EQ(textio::input_start(unit, 4096), text.substr(0, std::min<std::size_t>(step, 4096)));
        EXPECT_EQ(std::string(textio::read_record(unit)), "record 0");
        textio::close_unit(unit);
    }
    // A pipe whose writer stays: what it has, at once.
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    ASSERT_EQ(::write(p[1], "short\n", 6), 6);
    textio::connect_input(unit, textio::descriptor_source(p[0], "a pipe"));
    EXPECT_EQ(textio::input_start(unit, 4096), "short\n");
    EXPECT_EQ(std::string(textio::read_record(unit)), "short");
    textio::close_unit(unit);
    ::close(p[0]);
    ::close(p[1]);
}

// A record of more than 64 MiB ends the run with failure 41, naming the unit
// and the line for the where-line (the text of 41 shows neither); a 50 MB one
// is read.
TEST(RecordWork, ARecordLongerThan64MiBIsOutOfMemory) {
    const struct {
        std::string start;
        std::uint64_t line;
        std::string where;
    } rows[] = {
        {"title", 1, "velkorin: endless line 1, the title: the line is longer than 64 MiB"},
        // Among positions read in bulk: the atom is the line's.
        {"c\n1\n1 0 0\n0 1 0\n0 0 1\n3\nDirect\n0 0 0\n0 0 0.5\n0", 10,
         "velkorin: endless line 10, the position of atom 3 of 3: the line is longer than 64 MiB"},
    };
    for (const auto& r : rows) {
        trickle endless{r.start, 1u << 20, true};
        try {
            mod_poscar::poscar(textio::stream_source(&trickle::pull, &endless, "endless"));
            ADD_FAILURE() << "read";
        } catch (const textio::io_failure& f) {
            EXPECT_EQ(f.number, textio::out_of_memory);
            EXPECT_EQ(f.unit, mod_poscar::unit_poscar);
            EXPECT_EQ(f.file, "endless");
            EXPECT_EQ(f.line, r.line);
            EXPECT_EQ(f.where, r.where);
        }
        textio::close_unit(mod_poscar::unit_poscar);
        EXPECT_GE(endless.at, r.start.size());
    }

    const std::string long_title(50u << 20, 't');
    const std::string poscar = long_title + "\n1.0\n1 0 0\n0 1 0\n0 0 1\nH\n1\nDirect\n0 0 0\n";
    trickle pipe{poscar, 1u << 16};
    for (const auto& s : {textio::memory_source(poscar, "POSCAR"), textio::stream_source(&trickle::pull, &pipe, "a pipe")}) {
        SCOPED_TRACE(s.name);
        EXPECT_NO_THROW(mod_poscar::poscar(s));
    }
}

// Records written to a pipe whose reader has gone: failure 38, the system's
// EPIPE carried (SIGPIPE ignored, as the program ignores it).
TEST(OutputPipe, AReaderThatHasGoneIsAWriteError) {
    const auto old = std::signal(SIGPIPE, SIG_IGN);
    testing_support::scratch_dir d;
    const std::string fifo = d.file("STRU");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    textio::connect_output(11, fifo);
    ::close(reader);
    textio::put_record(11, "#STRU");
    try {
        textio::close_unit(11);
        ADD_FAILURE() << "closed";
    } catch (const textio::io_failure& f) {
        EXPECT_EQ(f.number, textio::write_error);
        EXPECT_EQ(f.unit, 11);
        EXPECT_EQ(f.file, fifo);
        EXPECT_EQ(f.system_error, EPIPE);
    }
    std::signal(SIGPIPE, old);
}

}  // namespace
