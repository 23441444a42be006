// Whole-process fault tests: inputs and disk states a batch run over many
// directories meets, each of which must end in a documented way (STRU written and
// status 0, a refusal with STRU untouched, or a fatal diagnostic with its number),
// within bounded time and memory.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support.hpp"

using namespace testing_support;

namespace {

const std::string old_stru = "STRU of an earlier run\n";
const std::string traceback_header =
    "Image              PC                Routine            Line        Source             ";

std::string severe_line(int number, const std::string& text) {
    return "forrtl: severe (" + std::to_string(number) + "): " + text;
}
std::string on_unit(int unit, const std::string& file) {
    return ", unit " + std::to_string(unit) + ", file " + file;
}

// Runs the program with its writes limited to the given size in bytes; SIGXFSZ is
// ignored (kept across exec) so a write past the limit fails with EFBIG.
run_result run_with_file_size_limit(const std::string& dir, std::size_t bytes) {
    return run_velkorin(dir, {}, {"sh", "-c", "trap '' XFSZ; exec prlimit --fsize=" + std::to_string(bytes) + " \"$0\""});
}

// Sanitizer builds carry shadow memory and a quarantine of freed blocks: they get
// twice the bound.
#if defined(__SANITIZE_ADDRESS__)
constexpr long memory_factor = 2;
#else
constexpr long memory_factor = 1;
#endif

void expect_memory_below(const run_result& r, long mib) {
    EXPECT_LT(r.peak_kib, memory_factor * mib * 1024) << "peak resident set " << r.peak_kib / 1024 << " MiB";
}

// splitmix64: the same bytes on every platform.
struct splitmix {
    std::uint64_t s;
    std::uint64_t next() {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

// A read failure of POSCAR: the severe line, the traceback, nothing on standard
// output, and the old STRU kept.
void expect_poscar_read_failure(const run_result& r, const scratch_dir& d, int number, const std::string& text) {
    EXPECT_EQ(r.status, number) << r.err.substr(0, 300);
    auto l = lines(r.err);
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[0], severe_line(number, text + on_unit(2, d.file("POSCAR"))));
    EXPECT_EQ(l[1], traceback_header);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(d.get("STRU"), old_stru);
}

const std::string unit_cell = "cell\n1.0\n1 0 0\n0 1 0\n0 0 1\n";

// A few bytes that declare far more atoms than the file holds end at the first
// position record that is missing, with memory in proportion to the file.
TEST(Faults, DeclaredAtomsBeyondTheFileEndAtTheFirstMissingRecord) {
    struct declared {
        const char* what;
        std::string tail;  // after the lattice
    } cases[] = {
        {"one species of 2000000000", "2000000000\nDirect\n0 0 0\n"},
        {"names line, two species of 1000000000", "Si O\n1000000000 1000000000\nDirect\n0 0 0\n0.5 0.5 0.5\n"},
        {"sum past 32 bits", "2147483647 2147483647\nCartesian\n"},
        {"with move flags", "2000000000\nSelective dynamics\nDirect\n0 0 0 T T F\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir d;
        d.put("POSCAR", unit_cell + c.tail);
        d.put("STRU", old_stru);
        run_result r = run_velkorin(d.path);
        expect_poscar_read_failure(r, d, 24, "end-of-file during read");
        expect_memory_below(r, 64);
        // Far below the cost of touching 2e9 table entries.
        EXPECT_LT(r.cpu_seconds, 5.0);
    }
}

// A 50 MB POSCAR of one line without a line feed: the title is that whole record,
// and the scale record is missing.
TEST(Faults, FiftyMegabyteLineWithoutLineFeed) {
    const std::size_t size = 50u << 20;
    struct content {
        const char* what;
        char a, b;  // the line repeats "ab"
    } cases[] = {{"letters", 'x', 'y'}, {"numbers", '7', ' '}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir d;
        std::string line(size, c.a);
        for (std::size_t i = 1; i < size; i += 2) line[i] = c.b;
        d.put("POSCAR", line);
        d.put("STRU", old_stru);
        run_result r = run_velkorin(d.path);
        expect_poscar_read_failure(r, d, 24, "end-of-file during read");
        expect_memory_below(r, 200);
        EXPECT_LT(r.cpu_seconds, 10.0);
    }
}

// The same 50 MB, as the trailing text of the last position record: the read
// takes its three values and discards the rest, and the file converts.
TEST(Faults, FiftyMegabyteTrailOnTheLastPositionConverts) {
    scratch_dir d;
    std::string poscar = unit_cell + "H\n1\nDirect\n0.25 0.5 0.75";
    poscar.append(50u << 20, ' ');
    for (std::size_t i = poscar.size() - (50u << 20) + 1; i < poscar.size(); i += 2) poscar[i] = '9';
    d.put("POSCAR", poscar);
    run_result r = run_velkorin(d.path);
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 300);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(d.get("STRU").value_or("<no STRU>"),
              "#STRU Generated by velkorin.\n"
              "ATOMIC_SPECIES\n"
              "H   1.00  ./\n"
              " \n"
              "NUMERICAL_ORBITAL\n"
              " \n"
              "LATTICE_CONSTANT\n"
              "       1.8897259885789233    # Angstrom to Bohr\n"
              " \n"
              "LATTICE_VECTORS\n"
              "       1.0000000000000000       0.0000000000000000       0.0000000000000000\n"
              "       0.0000000000000000       1.0000000000000000       0.0000000000000000\n"
              "       0.0000000000000000       0.0000000000000000       1.0000000000000000\n"
              " \n"
              "ATOMIC_POSITIONS\n"
              "Direct\n"
              " \n"
              "H  #label\n"
              "0 #magnetism\n"
              "1 #number of atoms\n"
              "       0.2500000000000000       0.5000000000000000       0.7500000000000000  m  1  1  1\n");
    expect_memory_below(r, 200);
    EXPECT_LT(r.cpu_seconds, 10.0);
}

// Random bytes, random tokens of a POSCAR's alphabet, and a valid POSCAR with
// random bytes changed: whatever they hold, the run converts, or ends with one
// refusal line on standard output, or with a read diagnostic naming POSCAR or the
// in-memory line and ending with the line that says where; a run that does not
// convert leaves the old STRU as it was.
TEST(Faults, RandomContentEndsInADocumentedWay) {
    const std::vector<std::string> refusal_lines = {
        "   ERROR in lattice cell. Stop!!!",
        "   ERROR: a value does not fit its field in STRU. Stop!!!",
        "   ERROR: no atoms in POSCAR. Stop!!!",
        "   ERROR: POSCAR is not a plain text file. Stop!!!",
        "   ERROR: three scale factors must all be positive. Stop!!!",
    };
    const char* tokens[] = {" ", " ", "\n", "\n", "1", "0", "-", ".", "5", "e", ",", "/", "*", "'",
                            "T", "F", "S", "C", "D", "Si", "\r\n", "\t", "2", "("};
    const std::string valid = "Example cell\n 2.0\n   1.5   0.0   0.0\n   0.0   1.5   0.0\n   0.0   0.0   2.0\n"
                              "   Ga    N\n   1     2\nSelective dynamics\nDirect\n  0.0  0.0  0.0 T T F\n"
                              "  0.5  0.5  0.25 F F F\n  0.5  0.5  0.75 T F T\n";
    enum class kind { bytes, tokens, mutated };
    struct random_case {
        std::uint64_t seed;
        kind k;
        std::size_t size;  // bytes, or for mutated the number of bytes changed
    } cases[] = {
        {1, kind::bytes, 4096},   {2, kind::bytes, 300},     {3, kind::bytes, 65536}, {4, kind::bytes, 17},
        {5, kind::tokens, 400},   {6, kind::tokens, 2000},   {7, kind::tokens, 120},  {8, kind::tokens, 5000},
        {9, kind::mutated, 1},    {10, kind::mutated, 1},    {11, kind::mutated, 2},  {12, kind::mutated, 2},
        {13, kind::mutated, 3},   {14, kind::mutated, 1},    {15, kind::mutated, 1},  {16, kind::mutated, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        splitmix rng{c.seed};
        std::string poscar;
        if (c.k == kind::bytes) {
            for (std::size_t i = 0; i < c.size; ++i) poscar += static_cast<char>(rng.next() & 0xff);
        } else if (c.k == kind::tokens) {
            while (poscar.size() < c.size) poscar += tokens[rng.next() % std::size(tokens)];
        } else {
            poscar = valid;
            for (std::size_t i = 0; i < c.size; ++i)
                poscar[rng.next() % poscar.size()] = "0123456789 -.,/*'\nTFSDCx"[rng.next() % 26];
        }
        scratch_dir d;
        d.put("POSCAR", poscar);
        d.put("STRU", old_stru);
        run_result r = run_velkorin(d.path);
        EXPECT_LT(r.cpu_seconds, 5.0);
        if (r.status == 0) {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(d.get("STRU").value_or("").rfind("#STRU Generated by velkorin.\nATOMIC_SPECIES\n", 0), 0u);
            continue;
        }
        EXPECT_EQ(d.get("STRU"), old_stru);
        if (r.status >= 2 && r.status <= 7) {
            EXPECT_EQ(r.err, "");
            auto l = lines(r.out);
            ASSERT_EQ(l.size(), 1u) << r.out;
            bool known = false;
            for (const auto& want : refusal_lines) known = known || l[0] == want;
            for (const char* start : {"   ERROR: atoms ", "   ERROR: negative atom count", "   ERROR: line ",
                                      "   ERROR: POSCAR names ", "   ERROR: '"})
                known = known || l[0].rfind(start, 0) == 0;
            EXPECT_TRUE(known) << l[0];
            continue;
        }
        std::string text = r.status == 24   ? "end-of-file during read"
                           : r.status == 59 ? "list-directed I/O syntax error"
                           : r.status == 64 ? "input conversion error"
                                            : "";
        ASSERT_NE(text, "") << "status " << r.status << "\n" << r.out << r.err.substr(0, 500);
        EXPECT_EQ(r.out, "");
        auto l = lines(r.err);
        ASSERT_GE(l.size(), 2u);
        std::string on_file = severe_line(r.status, text + on_unit(2, d.file("POSCAR")));
        std::string on_line = severe_line(r.status, text + on_unit(-5, "Internal List-Directed Read"));
        EXPECT_TRUE(l[0] == on_file || l[0] == on_line) << l[0];
        EXPECT_EQ(l[1], traceback_header);
        EXPECT_EQ(l.back().rfind("velkorin: POSCAR line ", 0), 0u) << l.back();
    }
}

// A POSCAR of several MiB with CR LF records of uneven length, so records and CR
// LF pairs fall across the reader's block boundaries, and a STRU larger than the
// output buffer: every atom arrives, in order, with its exact value.
TEST(Faults, LargeFileAcrossBlockBoundariesKeepsEveryAtom) {
    const int si = 30000, o = 20000;
    // Atom i sits at (i mod 64, i / 64 mod 64, i / 4096) / 64: exact binary
    // fractions 1.5625 A apart, whose 16 decimals are known.
    auto fraction = [](int j) {
        std::string d = std::to_string(j * 15625);  // j/64 = j * 0.015625
        return "0." + std::string(6 - d.size(), '0') + d + "0000000000";
    };
    splitmix rng{42};
    std::string poscar = "big\r\n1.0\r\n100 0 0\r\n0 100 0\r\n0 0 100\r\nSi O\r\n" + std::to_string(si) + " " +
                         std::to_string(o) + "\r\nDirect\r\n";
    std::string atoms;
    bool split = false;  // a CR LF pair across the first 1 MiB block
    for (int i = 0; i < si + o; ++i) {
        int a = i % 64, b = i / 64 % 64, c = i / 4096;
        std::string values = std::to_string(a / 64.0) + " " + std::to_string(b / 64.0) + " " + std::to_string(c / 64.0);
        std::string label = i < si ? "Si" : "O";
        std::size_t pad = 1 + rng.next() % 300;
        long room = (1l << 20) - 1 - static_cast<long>(poscar.size() + values.size() + label.size());
        if (!split && room >= 1 && room <= static_cast<long>(pad)) {
            pad = static_cast<std::size_t>(room);
            split = true;
        }
        poscar += values + std::string(pad, ' ') + label + "\r\n";
        atoms += "       " + fraction(a) + "       " + fraction(b) + "       " + fraction(c) + "  m  1  1  1\n";
    }
    scratch_dir d;
    d.put("POSCAR", poscar);
    ASSERT_GT(poscar.size(), 5u << 20);
    ASSERT_EQ(poscar.substr((1u << 20) - 1, 2), "\r\n");
    run_result r = run_velkorin(d.path);
    ASSERT_EQ(r.status, 0) << r.out << r.err.substr(0, 300);
    EXPECT_EQ(r.out, "");
    const std::string hundred = "     100.0000000000000000", zero = "       0.0000000000000000";
    const std::size_t si_end = static_cast<std::size_t>(si) * 88;
    std::string want = "#STRU Generated by velkorin.\nATOMIC_SPECIES\nSi  1.00  ./\nO   1.00  ./\n \nNUMERICAL_ORBITAL\n \n"
                       "LATTICE_CONSTANT\n       1.8897259885789233    # Angstrom to Bohr\n \nLATTICE_VECTORS\n" +
                       hundred + zero + zero + "\n" + zero + hundred + zero + "\n" + zero + zero + hundred +
                       "\n \nATOMIC_POSITIONS\nDirect\n \nSi #label\n0 #magnetism\n" + std::to_string(si) +
                       " #number of atoms\n" + atoms.substr(0, si_end) + "O  #label\n0 #magnetism\n" +
                       std::to_string(o) + " #number of atoms\n" + atoms.substr(si_end);
    auto stru = d.get("STRU");
    ASSERT_TRUE(stru.has_value());
    ASSERT_GT(stru->size(), 2u << 20);
    EXPECT_TRUE(*stru == want) << "STRU differs from byte " << std::mismatch(stru->begin(), stru->end(), want.begin(), want.end()).first - stru->begin();
}

// A write refused part way (the file-size limit): the failure is reported, not a
// success, whether it surfaces at a buffer flush during the run or at the close,
// and the STRU of an earlier run (or none) stays as it was, with no new file left.
TEST(Faults, WriteRefusedPartWayIsAWriteError) {
    struct size_case {
        const char* what;
        int atoms;  // the STRU of n atoms is about 88 n bytes; the buffer holds 1 MiB
        bool old;   // an earlier STRU is there
    } cases[] = {{"refused at the close", 2000, false}, {"refused at a flush during the run", 30000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string poscar = "grid\n1.0\n100 0 0\n0 100 0\n0 0 100\nAr\n" + std::to_string(c.atoms) + "\nDirect\n";
        for (int i = 0; i < c.atoms; ++i)
            poscar += "0." + std::to_string(100 + i % 100) + " 0." + std::to_string(100 + i / 100 % 100) + " 0." +
                      std::to_string(100 + i / 10000) + "\n";
        scratch_dir d;
        d.put("POSCAR", poscar);
        if (c.old) d.put("STRU", old_stru);
        const std::size_t limit = 100000;
        run_result r = run_with_file_size_limit(d.path, limit);
        EXPECT_EQ(r.status, 38) << r.err.substr(0, 300);
        auto l = lines(r.err);
        ASSERT_GE(l.size(), 3u);
        EXPECT_EQ(l[0], "forrtl: File too large");
        EXPECT_EQ(l[1], severe_line(38, "error during write" + on_unit(11, d.file("STRU"))));
        EXPECT_EQ(l[2], traceback_header);
        EXPECT_EQ(r.out, "");
        if (c.old) {
            EXPECT_EQ(d.get("STRU"), old_stru);
            EXPECT_EQ(d.names(), (std::vector<std::string>{"POSCAR", "STRU"}));
        } else {
            EXPECT_EQ(d.names(), std::vector<std::string>{"POSCAR"});
        }
    }
}

// A read refused by the system: the reads of a process's own memory file fail at
// offset 0 (nothing is mapped there) with an I/O error.
TEST(Faults, ReadRefusedBySystemIsAReadError) {
    if (::access("/proc/self/mem", F_OK) != 0) GTEST_SKIP() << "no /proc/self/mem here to give a failing read";
    scratch_dir d;
    ASSERT_EQ(::symlink("/proc/self/mem", d.file("POSCAR").c_str()), 0);
    d.put("STRU", old_stru);
    run_result r = run_velkorin(d.path);
    ASSERT_EQ(first_line(r.err), "forrtl: Input/output error");
    run_result rest = r;
    rest.err = r.err.substr(r.err.find('\n') + 1);
    expect_poscar_read_failure(rest, d, 39, "error during read");
}

// The working directory on a read-only file system (a read-only bind mount in a
// private mount namespace; needs root). Without STRU the open is refused; with an
// old STRU it is opened read-only and the first write is refused, leaving it whole.
TEST(Faults, ReadOnlyFileSystemRefusesTheOpenOrTheFirstWrite) {
    if (!running_as_root()) GTEST_SKIP() << "a read-only bind mount needs root; not root here";
    const std::string gan =
        "Example cell\n 2.0\n   1.5   0.0   0.0\n   0.0   1.5   0.0\n   0.0   0.0   2.0\n"
        "   Ga    N\n   1     2\nDirect\n  0.0  0.0  0.0\n  0.5  0.5  0.25\n  0.5  0.5  0.75\n";
    // Probe that this machine allows a private mount namespace.
    {
        scratch_dir p;
        auto probe = run_program("unshare", p.path, {"-m", "sh", "-c", "mount --bind -o ro . . 2>&1"});
        if (probe.status != 0)
            GTEST_SKIP() << "no private read-only mount possible here (unshare/mount said: " << probe.out << probe.err
                         << ")";
    }
    struct ro_case {
        const char* what;
        bool stru_exists;
        int status;
        std::string system_line;  // empty: none
        std::string text;
    } cases[] = {
        {"no STRU", false, 9, "forrtl: Read-only file system", "permission to access file denied"},
        {"old STRU", true, 47, "", "write to READONLY file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir d;
        d.put("POSCAR", gan);
        if (c.stru_exists) d.put("STRU", old_stru);
        auto r = run_program("unshare", d.path,
                             {"-m", "sh", "-c", "mount --bind -o ro . . && cd \"$PWD\" && exec \"$0\"", VELKORIN_BIN});
        EXPECT_EQ(r.status, c.status) << r.err;
        auto l = lines(r.err);
        std::size_t at = 0;
        if (!c.system_line.empty()) {
            ASSERT_GE(l.size(), 1u);
            EXPECT_EQ(l[at++], c.system_line);
        }
        ASSERT_GE(l.size(), at + 2);
        EXPECT_EQ(l[at], severe_line(c.status, c.text + on_unit(11, d.file("STRU"))));
        EXPECT_EQ(l[at + 1], traceback_header);
        EXPECT_EQ(r.out, "");
        if (c.stru_exists) {
            EXPECT_EQ(d.get("STRU"), old_stru);
        } else {
            EXPECT_FALSE(d.get("STRU").has_value());
        }
    }
}

}  // namespace
