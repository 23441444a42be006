// The POSCAR reader in the test's own process, on bytes held in a string (and on
// the other kinds of source, which must give the same): the state it leaves,
// and how it fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mod_poscar/poscar.hpp"
#include "crystal/crystal.hpp"
#include "support.hpp"
#include "textio/connections.hpp"
#include "textio/io_failure.hpp"
#include "textio/source.hpp"
#include "textio/stops.hpp"

namespace {

using namespace mod_poscar;
using namespace mod_crystal;

// Input text is wrapped in a source and read by read_fresh(), and the resulting crystal is
// compared field by field with values worked out by hand. expect_example_one() holds the expected
// state of the first example, so that memory, file, descriptor and stream sources are all held to
// the same result. The failure tests catch the thrown io_failure or refusal and check what it
// carries. All reads share unit_poscar, so it has to be free again after each one, whether the
// read succeeds or throws.
const std::string example_one =
    "Example cell\n 2.0\n   1.5   0.0   0.0\n   0.0   1.5   0.0\n   0.0   0.0   2.0\n   Ga    N\n   1     2\n"
    "Direct\n  0.0  0.0  0.0\n  0.5  0.5  0.25\n  0.5  0.5  0.75\n";
// A negative scale is the volume of the cell: 27 over the 8 of the vectors gives 1.5.
const std::string example_two =
    "Second example\n -27.0\n   2.0   0.0   0.0\n   0.0   2.0   0.0\n   0.0   0.0   2.0\n   2\nSelective dynamics\n"
    "Cartesian\n  0.0  0.0  0.0  T T F\n  1.5  1.5  1.5  F F F\n";

// Reads the source, and leaves the connection table as it found it whatever
// happens.
crystal read_fresh(const textio::source& s) {
    try {
        // A successful read closes the unit itself, so only the throwing path closes it here; the
        // bare throw keeps the exception's type for the catch clauses of the tests.
        return poscar(s);
    } catch (...) {
        textio::close_unit(unit_poscar);
        throw;
    }
}

void expect_example_one(const crystal& c) {
    EXPECT_EQ(c.alatt, 2.0);
    EXPECT_EQ(c.acell, (matrix3{1.5, 0, 0, 0, 1.5, 0, 0, 0, 2}));
    EXPECT_EQ(c.bcell, (matrix3{2.0 / 3, 0, 0, 0, 2.0 / 3, 0, 0, 0, 0.5}));
    // latt is the scale times acell (2 * 1.5 = 3, 2 * 2 = 4); relatt and bcell are the inverses of
    // latt and acell.
    EXPECT_EQ(c.latt, (matrix3{3, 0, 0, 0, 3, 0, 0, 0, 4}));
    EXPECT_EQ(c.relatt, (matrix3{1.0 / 3, 0, 0, 0, 1.0 / 3, 0, 0, 0, 0.25}));
    EXPECT_EQ(c.vasp4, flag_false);
    EXPECT_EQ(c.ntype, 2);
    ASSERT_EQ(c.ele_name.size(), 2u);
    // Names are compared over an explicit two characters, a one-letter element being padded with a
    // blank.
    EXPECT_EQ(std::string(c.ele_name[0].data(), 2), "Ga");
    EXPECT_EQ(std::string(c.ele_name[1].data(), 2), "N ");
    EXPECT_EQ(c.nitype, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(c.nions, 3);
    EXPECT_EQ(c.itype(), (std::vector<std::int32_t>{1, 2, 2}));
    EXPECT_EQ(c.l_select_dyn, flag_false);
    EXPECT_EQ(c.cartesian, flag_false);
    EXPECT_TRUE(c.dynmics.empty());
    EXPECT_EQ(c.pos(), (std::vector<double>{0, 0, 0, 0.5, 0.5, 0.25, 0.5, 0.5, 0.75}));
    // Direct positions times latt: 0.25 * 4 = 1 and 0.75 * 4 = 3 along the third axis.
    EXPECT_EQ(c.posca(), (std::vector<double>{0, 0, 0, 1.5, 1.5, 1.0, 1.5, 1.5, 3.0}));
}

TEST(ReaderState, WorkedExamplesFromAString) {
    const crystal one = read_fresh(textio::memory_source(example_one, "POSCAR"));
    expect_example_one(one);
    EXPECT_FALSE(textio::is_connected(unit_poscar));  // closed after the last value

    const crystal c = read_fresh(textio::memory_source(example_two, "POSCAR"));
    EXPECT_EQ(c.alatt, 1.5);
    // Here bcell is 4, equal to the cofactor 2 * 2 of the vectors, and not the inverse 0.5 that
    // example one would suggest.
    EXPECT_EQ(c.bcell, (matrix3{4, 0, 0, 0, 4, 0, 0, 0, 4}));
    EXPECT_EQ(c.latt, (matrix3{3, 0, 0, 0, 3, 0, 0, 0, 3}));
    // The counts follow the vectors directly, with no line of element names, which sets vasp4.
    EXPECT_EQ(c.vasp4, flag_true);
    EXPECT_EQ(c.ntype, 1);
    EXPECT_EQ(c.nitype, (std::vector<std::int32_t>{2}));
    EXPECT_EQ(c.nions, 2);
    EXPECT_EQ(c.itype(), (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(c.l_select_dyn, flag_true);
    EXPECT_EQ(c.cartesian, flag_true);
    // T is stored as -1 and F as 0, three per atom.
    EXPECT_EQ(c.dynmics, (std::vector<std::int8_t>{-1, -1, 0, 0, 0, 0}));
    // Cartesian input is divided by latt, 1.5 / 3 = 0.5, and posca keeps 1.5 as read: the scale is
    // not applied to it again.
    EXPECT_EQ(c.pos(), (std::vector<double>{0, 0, 0, 0.5, 0.5, 0.5}));
    EXPECT_EQ(c.posca(), (std::vector<double>{0, 0, 0, 1.5, 1.5, 1.5}));
}

// A stream that gives at most `step` bytes a call, so records and the bulk
// rows meet the end of every block.
struct trickle {
    std::string bytes;
    std::size_t at = 0, step = 1;
    static long pull(void* c, char* out, std::size_t n) {
        auto& t = *static_cast<trickle*>(c);
        // Once all bytes are delivered the last term is 0, so pull returns 0 to signal the end; at
        // never passes the size, so the subtraction cannot wrap.
        const std::size_t k = std::min({n, t.step, t.bytes.size() - t.at});
        std::memcpy(out, t.bytes.data() + t.at, k);
        t.at += k;
        return static_cast<long>(k);
    }
};

TEST(ReaderState, EveryKindOfSourceGivesTheSameState) {
    testing_support::scratch_dir d;
    d.put("in", example_one);
    expect_example_one(read_fresh(textio::file_source(d.file("in"))));

    const int fd = ::open(d.file("in").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    expect_example_one(read_fresh(textio::descriptor_source(fd, "standard input")));
    // F_GETFD gives 0 for an open descriptor without close-on-exec and -1 for a closed one.
    EXPECT_EQ(::fcntl(fd, F_GETFD), 0);  // still open: the reader does not close what it was given
    ::close(fd);

    for (std::size_t step : {1, 7, 64}) {
        SCOPED_TRACE(step);
        // A new trickle for each step, since reading moves its position.
        trickle t{example_one, 0, step};
        expect_example_one(read_fresh(textio::stream_source(&trickle::pull, &t, "a stream")));
    }
}

struct failure_case {
    const char* what;
    std::string input;
    int number;
    int unit;
};

TEST(ReaderFailures, FromAStringNameTheSource) {
    const std::string cell = "t\n1.0\n1 0 0\n0 1 0\n0 0 1\n";
    // The unit tells where a failure arose: a blank or oversized counts record fails while its
    // held text is parsed, on the internal unit, whereas missing records fail on the file's.
    // 3000000000 exceeds the 32-bit limit of 2147483647.
    const failure_case cases[] = {
        {"empty", "", textio::end_of_file, unit_poscar},
        {"a word for a lattice value", "t\n1.0\n1 abc 0\n", textio::syntax_error, unit_poscar},
        {"a blank record after the lattice", cell + "\n1 1\nDirect\n0 0 0\n", textio::end_of_file, textio::unit_internal},
        {"a position missing", cell + "Si\n2\nDirect\n0 0 0\n", textio::end_of_file, unit_poscar},
        {"a count beyond 32 bits", cell + "3000000000\n", textio::conversion_error, textio::unit_internal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            read_fresh(textio::memory_source(c.input, "runs/a/CONTCAR"));
            ADD_FAILURE() << "read";
        } catch (const textio::io_failure& f) {
            EXPECT_EQ(f.number, c.number);
            EXPECT_EQ(f.unit, c.unit);
            EXPECT_EQ(f.file, c.unit == unit_poscar ? "runs/a/CONTCAR" : "Internal List-Directed Read");
        }
    }
}

TEST(ReaderFailures, AMissingFileIsRefusedByItsName) {
    testing_support::scratch_dir d;
    const struct {
        std::string path, name, line;
    } cases[] = {
        {d.file("POSCAR"), "POSCAR", "Error: file = POSCAR is not found, ABORTING!"},
        {d.file("CONTCAR"), "runs/a/CONTCAR", "Error: file = runs/a/CONTCAR is not found, ABORTING!"},
    };
    for (const auto& c : cases) {
        textio::source s = textio::file_source(c.path);
        s.name = c.name;
        try {
            read_fresh(s);
            ADD_FAILURE() << "read";
        } catch (const textio::refusal& r) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.line, c.line);
        }
    }
}

}  // namespace
