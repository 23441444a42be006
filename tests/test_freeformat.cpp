// Free-format reads on strings: from a file unit and from an in-memory line.
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include <xmmintrin.h>

#include "support.hpp"
#include "textio/connections.hpp"
#include "textio/diagnostics.hpp"
#include "textio/freeformat.hpp"
#include "textio/io_failure.hpp"
#include "textio/messages.hpp"

using namespace testing_support;

namespace {

constexpr int unit = 50;
constexpr double real_unset = 7777.0;
constexpr std::int32_t int_unset = 7777;

// Shortest or fixed-precision text of a real. The tests run with subnormals
// treated as zero, which would print a subnormal as 0: the mode is lifted here.
std::string real_text(double v, int precision = -1) {
    const unsigned mode = _mm_getcsr();
    _mm_setcsr(mode & ~((1u << 15) | (1u << 6)));
    char buf[64];
    char* end = precision < 0 ? std::to_chars(buf, buf + sizeof buf, v).ptr
                              : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision).ptr;
    _mm_setcsr(mode);
    return std::string(buf, end);
}

// Targets from a layout such as "r r i f t2": real, integer, flag, text of n
// characters; R, I and F the strict real, integer and flag. Every target starts with a marker value so that one the read leaves
// alone shows as "-".
struct slots {
    std::vector<std::string> kinds;
    std::vector<double> reals;
    std::vector<std::int32_t> ints;
    std::vector<std::string> texts;
    std::vector<textio::target> targets;

    explicit slots(const std::string& layout) {
        std::istringstream in(layout);
        for (std::string k; in >> k;) kinds.push_back(k);
        reals.assign(kinds.size(), real_unset);
        ints.assign(kinds.size(), int_unset);
        texts.resize(kinds.size());
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            switch (kinds[i][0]) {
                case 'r': targets.push_back(textio::real_target(reals[i])); break;
                case 'i': targets.push_back(textio::integer_target(ints[i])); break;
                case 'f': targets.push_back(textio::flag_target(ints[i])); break;
                case 'R': targets.push_back(textio::strict_real_target(reals[i])); break;
                case 'I': targets.push_back(textio::strict_integer_target(ints[i])); break;
                case 'F': targets.push_back(textio::strict_flag_target(ints[i])); break;
                default:
                    texts[i].assign(std::stoul(kinds[i].substr(1)), '#');
                    targets.push_back(textio::text_target(texts[i].data(), texts[i].size()));
            }
        }
    }

    // Values separated by blanks: reals in shortest form, texts in brackets.
    std::string render() const {
        std::string out;
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            if (i > 0) out += ' ';
            switch (kinds[i][0]) {
                case 'r':
                case 'R': {
                    if (std::bit_cast<std::uint64_t>(reals[i]) == std::bit_cast<std::uint64_t>(real_unset)) {
                        out += '-';
                    } else {
                        out += real_text(reals[i]);
                    }
                    break;
                }
                case 'i':
                case 'f':
                case 'I':
                case 'F': out += ints[i] == int_unset ? "-" : std::to_string(ints[i]); break;
                default:
                    out += texts[i].find_first_not_of('#') == std::string::npos ? "-" : "[" + texts[i] + "]";
            }
        }
        return out;
    }
};

// What a read gave: the rendered targets, or the failure as "E<number>".
struct outcome {
    std::string values;
    textio::io_failure failure;
    bool failed = false;
};

template <class F>
outcome attempt(slots& s, F&& read) {
    outcome o;
    try {
        read();
        o.values = s.render();
    } catch (const textio::io_failure& f) {
        o.failed = true;
        o.failure = f;
        o.values = "E" + std::to_string(f.number);
    }
    return o;
}

// A file unit over the content for the life of the object.
struct file_unit {
    scratch_dir dir;
    std::string path;
    explicit file_unit(const std::string& content, const std::string& name = "input") : path(dir.file(name)) {
        dir.put(name, content);
        textio::connect_input(unit, textio::file_source(path));
    }
    ~file_unit() { textio::close_unit(unit); }
};

outcome read_line(const std::string& line, const std::string& layout) {
    slots s(layout);
    return attempt(s, [&] { textio::read_line_values(line, s.targets); });
}

std::string pad(const std::string& s, std::size_t n) { return s + std::string(n - s.size(), ' '); }

// Where the input comes from: a file unit, an in-memory line, or both alike.
enum class from { both, file, line };

struct row {
    from src;
    std::string input;
    const char* layout;
    std::string expect;  // rendered values, or E<number>
};

// The failure names the source: the unit and path of a file, or unit -5 and the
// internal file of a line.
void expect_row(const row& r, const outcome& o, bool file, const std::string& path) {
    EXPECT_EQ(o.values, r.expect) << (file ? "file: " : "line: ") << '"' << r.input << "\" into " << r.layout;
    if (!o.failed) return;
    EXPECT_EQ(o.failure.unit, file ? unit : textio::unit_internal) << r.input;
    EXPECT_EQ(o.failure.file, file ? path : std::string(textio::messages::internal_file)) << r.input;
    EXPECT_EQ(o.failure.system_error, 0) << r.input;
}

void run_rows(const std::vector<row>& rows) {
    for (const row& r : rows) {
        if (r.src != from::line) {
            file_unit f(r.input);
            slots s(r.layout);
            expect_row(r, attempt(s, [&] { textio::read_values(unit, s.targets); }), true, f.path);
        }
        if (r.src != from::file) expect_row(r, read_line(r.input, r.layout), false, "");
    }
}

TEST(FreeFormat, RecordsSeparatorsNullsSlashesAndRepeatsReadAsListed) {
    const std::string nul_between("Si\0O", 4);
    run_rows({
        // Records: blank and empty records are skipped; a read goes on over records.
        {from::file, "\nTitle\n", "t8", "[Title   ]"},
        {from::file, "1.0 2.0\n\n   \n3.0\n", "r r r", "1 2 3"},
        {from::both, "1.0 ! comment", "r", "1"},
        {from::both, "0.0 0.0 0.0 T T F", "r r r f f f", "0 0 0 -1 -1 0"},
        {from::file, "0.0 0.0 0.0\n0.5 0.5 0.5\n", "r r r f f f", "0 0 0 0 0 0"},
        {from::both, "\t1.0\t2.0 ", "r r", "1 2"},
        // A carriage return inside a record of a file is passed over between
        // values and ends a flag word, but a number it ends is a syntax failure
        // and in a text it is a character; on a line it is an ordinary character.
        {from::file, "1.0 \r2.0 \r\t", "r r", "1 2"},
        {from::file, "1.0\r2.0", "r r", "E59"},
        {from::line, "1.0\r2.0", "r r", "E59"},
        {from::line, "1.0 \r2.0", "r r", "E59"},
        {from::file, "T\rF\r.true.\r", "f f f", "-1 0 -1"},
        {from::file, "(1, 2)\r3", "r r", "1 3"},
        {from::file, "2*\r5", "i i i", "- - 5"},
        {from::file, "Si\r x", "t3", "[Si\r]"},
        {from::line, "Si\r", "t3", "[Si\r]"},
        {from::line, "1.0\n2.0", "r r", "1 2"},
        // Commas: separators and null values.
        {from::both, "1.5,,2.5", "r r r", "1.5 - 2.5"},
        {from::both, ",5", "i i", "- 5"},
        {from::both, ",,3", "i i i", "- - 3"},
        {from::both, "1 ,, 3", "i i i", "1 - 3"},
        {from::both, "1 , 2", "i i", "1 2"},
        {from::file, "1,\n,3", "i i i", "1 - 3"},
        {from::file, "1\n,3", "i i", "1 3"},
        {from::file, "1,\n3", "i i", "1 3"},
        {from::file, "1.0,\n2.0", "r r", "1 2"},
        {from::line, "1.0,", "r r", "E24"},
        // Slash: the read ends, this and later targets keep their values.
        {from::both, "/ 4", "i i", "- -"},
        {from::both, "1.0/ 2.0", "r r", "1 -"},
        {from::both, "1.0,/", "r r", "1 -"},
        {from::both, "a/b", "t3 t3", "[a  ] -"},
        {from::both, "'a/b'", "t3", "[a/b]"},
        // Repeat forms.
        {from::both, "2*", "i i", "- -"},
        {from::both, "3*0.0", "r r r", "0 0 0"},
        {from::both, "2*1.5 3", "r r r", "1.5 1.5 3"},
        {from::both, "3*1.5", "r r", "1.5 1.5"},
        {from::both, "2* 5", "i i i", "- - 5"},
        {from::both, "2*, 5", "i i i", "- - 5"},
        {from::both, "2*,,5", "i i i i", "- - - 5"},
        {from::both, "2*/ 5", "i i i", "- - -"},
        {from::both, "3*2.7", "r i f", "2.7 2 2"},
        {from::both, "2*T", "f r", "-1 -1"},
        {from::both, "2*Si", "t2 t2", "[Si] [Si]"},
        {from::both, "2*'a b'", "t3 f", "E64"},
        {from::both, "2*'-12'", "f f", "-12 -12"},
        {from::both, "2*(1.5,2.5)", "r r", "1.5 1.5"},
        {from::both, "2*(1.5,2.5)", "r i", "E59"},
        {from::both, "00001*7", "i", "7"},
        {from::both, "99999999999999999999*4", "i i", "4 4"},
        {from::both, "0*1", "i", "E59"},
        {from::both, "*1", "i", "E59"},
        {from::both, "*1", "r", "E59"},
        {from::both, "2*3*1", "i i", "E59"},
        {from::both, "1.5*2", "r", "E59"},
        {from::both, "*Si", "t3", "[*Si]"},
        {from::both, "2**", "t1 t1", "[*] [*]"},
        {from::both, "2*3*Si", "t4 t4", "[3*Si] [3*Si]"},
        // Number syntax.
        {from::both, "1.5d0", "r", "1.5"},
        {from::both, "1.5D0", "r", "1.5"},
        {from::both, "1.5q0", "r", "1.5"},
        {from::both, "1.5Q0", "r", "1.5"},
        {from::both, "1.5e0", "r", "1.5"},
        {from::both, "1.5+0", "r", "1.5"},
        {from::both, "15E-1", "r", "1.5"},
        {from::both, "1.5E", "r", "1.5"},
        {from::both, "+1.5", "r", "1.5"},
        {from::both, "+15d-1", "r", "1.5"},
        {from::both, ".5 5.", "r r", "0.5 5"},
        {from::both, "1.0+5 1.0-5 1+2", "r r r", "1e+05 1e-05 100"},
        {from::both, "1.5E 7", "r r", "1.5 7"},
        {from::both, "1.0)", "r", "1"},
        {from::both, "1.5E+", "r", "E59"},
        {from::both, "1.5D-", "r", "E59"},
        {from::both, "1.0.0", "r", "E59"},
        {from::both, "1.5E5.0", "r", "E59"},
        {from::both, "1.5Ex", "r", "E59"},
        {from::both, "1.0;", "r", "E59"},
        {from::both, ".", "r", "E59"},
        {from::both, "+", "r", "E59"},
        {from::both, "-.", "r", "E59"},
        {from::both, ".e5", "r", "E59"},
        {from::both, "abc", "r", "E59"},
        {from::both, "Direct", "r", "E59"},
        {from::both, ")", "r", "E59"},
        {from::both, nul_between, "r", "E59"},
        {from::both, "INF -Infinity inf", "r r r", "inf -inf inf"},
        {from::both, "nan NaN(q_1) -NAN", "r r r", "nan nan -nan"},
        {from::both, "NAN(", "r", "E59"},
        {from::both, "NAN(a b)", "r", "E59"},
        {from::both, "INFx", "r", "E59"},
        {from::both, "infinit", "r", "E59"},
        {from::both, "0x1.8p1 -0X1P-2 0x1p+4", "r r r", "3 -0.25 16"},
        {from::both, "0x1.8", "r", "E59"},
        {from::both, "0x1p", "r", "E59"},
        {from::both, "0x.p1", "r", "E59"},
        {from::both, "0x1p99999", "r", "E64"},
        {from::both, "0x1p-99999", "r", "0"},
        // Reals: correctly rounded however many digits; overflow fails, underflow is zero.
        {from::both, "0.1000000000000000055511151231257827021181583404541015625", "r", "0.1"},
        {from::both, "9007199254740993", "r", "9007199254740992"},
        {from::both, "9007199254740993.000000000000000000000000000001", "r", "9007199254740994"},
        {from::both, "1e400", "r", "E64"},
        {from::both, "-1d400", "r", "E64"},
        {from::both, "1" + std::string(400, '0'), "r", "E64"},
        {from::both, "1e-400 -1e-400 0e99999", "r r r", "0 -0 0"},
        {from::both, "0." + std::string(400, '0') + "1e+70", "r", "0"},
        {from::both, "0." + std::string(400, '0') + "1e+800", "r", "E64"},
        {from::both, "1.7976931348623157e308 1e-310", "r r", "1.7976931348623157e+308 1e-310"},
        // Integers: exact within 32 bits; point and exponent forms truncated.
        {from::both, "2147483647 -2147483648 +7 0000000000002147483647", "i i i i", "2147483647 -2147483648 7 2147483647"},
        {from::both, "2147483648", "i", "E64"},
        {from::both, "-2147483649", "i", "E64"},
        {from::both, "4.0 4.9 -2.5 1e2", "i i i i", "4 4 -2 100"},
        {from::both, "3e9 -2147483648.9 2147483647.9 1E", "i i i i", "-2147483648 -2147483648 2147483647 1"},
        {from::both, "1e400", "i", "E64"},
        {from::both, "1e-400 0x1.8p1", "i i", "0 3"},
        {from::both, "INF", "i", "E64"},
        {from::both, "NAN", "i", "E64"},
        {from::both, "T .false. t", "i i i", "-1 0 -1"},
        {from::both, "T f .t .F", "r r r r", "-1 0 -1 0"},
        {from::both, "'5'", "i", "E64"},
        {from::both, "'5'", "r", "E64"},
        {from::both, "(1,2)", "i", "E59"},
        {from::both, "(1,2)", "f", "E59"},
        // Flags.
        {from::both, ".TRUE. True Tx .false. Fe t", "f f f f f f", "-1 -1 -1 0 0 -1"},
        {from::both, "T,F", "f f", "-1 0"},
        {from::both, "F/", "f f", "0 -"},
        {from::both, "T)", "f", "-1"},
        {from::both, "1 0 2.7 -0.5", "f f f f", "1 0 2 0"},
        {from::both, "INF NAN 1e10", "f f f", "-2147483648 -2147483648 -2147483648"},
        {from::both, "'12' '-3' '+4'", "f f f", "12 -3 4"},
        {from::both, "'T'", "f", "E64"},
        {from::both, "' 1'", "f", "E64"},
        {from::both, "''", "f", "E64"},
        {from::both, "'3000000000'", "f", "E64"},
        {from::both, "Y", "f", "E59"},
        {from::both, "yes", "f", "E59"},
        {from::both, "No", "f", "E59"},
        {from::both, ".x", "f", "E59"},
        // Parenthesized pairs.
        {from::both, "(1.5, 2.5) ( -1 , 2 )", "r r", "1.5 -1"},
        {from::both, "(1,2)/ 5", "r r", "1 -"},
        {from::file, "(1.5,\n2.5\n)", "r", "1.5"},
        {from::line, "(1.5,", "r", "E59"},
        {from::file, "(1.5,2.5", "r", "E59"},
        {from::both, "(1.5)", "r", "E59"},
        {from::both, "(1.5,x)", "r", "E59"},
        {from::both, "(1.5 2.5)", "r", "E59"},
        {from::both, "(1.5,2.5)x", "r", "E59"},
        {from::both, "(1e400,1)", "r", "E64"},
        {from::both, "(1,1e400)", "r", "E64"},
        // Character values.
        {from::both, "Si,O", "t2 t2", "[Si] [O ]"},
        {from::both, "Si O", "t2 t2", "[Si] [O ]"},
        {from::both, "'Si' 'O'", "t2 t2", "[Si] [O ]"},
        {from::both, "'Si'O", "t2 t2", "[Si] [O ]"},
        {from::both, "Fe_pv", "t2", "[Fe]"},
        {from::both, "Si8 cubic", "t40", "[" + pad("Si8", 40) + "]"},
        {from::both, "1.0 T (Si) Si'O", "t3 t1 t4 t4", "[1.0] [T] [(Si)] [Si'O]"},
        {from::both, nul_between, "t2 t2", "[Si] [O ]"},
        {from::both, "'it''s' \"a\"\"b\" 'a\"b' ''", "t4 t3 t3 t2", "[it's] [a\"b] [a\"b] [  ]"},
        {from::both, "'a, b/c'", "t6", "[a, b/c]"},
        {from::file, "'ab\ncd'", "t4", "[abcd]"},
        {from::file, "'ab'\n'cd'", "t2 t2", "[ab] [cd]"},
        {from::line, "'abc", "t3", "E59"},
        {from::file, "'abc\n", "t3", "E59"},
        {from::both, "'Si'", "r", "E64"},
        {from::both, "'Si'", "i", "E64"},
        // Nothing left to read.
        {from::line, std::string(255, ' '), "t2", "E24"},
        {from::file, "   \n\n", "t2", "E24"},
        {from::line, "", "i", "E24"},
        {from::file, "1 2", "i i i", "E24"},
    });
}

// The 2049-character limit of character values, quoted or not, on one record or
// over several; a number may be longer.
TEST(FreeFormat, CharacterValueOver2049CharactersIsASyntaxError) {
    const std::string at(2049, 'x'), over(2050, 'x');
    const std::string split = "'" + std::string(1000, 'y') + "\n" + std::string(1049, 'y') + "'";
    run_rows({
        {from::both, at, "t4", "[xxxx]"},
        {from::both, over, "t4", "E59"},
        {from::both, "'" + at + "'", "t4", "[xxxx]"},
        {from::both, "'" + over + "'", "t4", "E59"},
        {from::both, "'" + std::string(2048, 'x') + "'''", "t4", "[xxxx]"},
        {from::both, "'" + std::string(2049, 'x') + "'''", "t4", "E59"},
        {from::file, split, "t2", "[yy]"},
        {from::file, "'y" + split.substr(1), "t2", "E59"},
        {from::both, std::string(3000, '0') + "1.5", "r", "1.5"},
        {from::both, std::string(3000, '0') + "12", "i", "12"},
    });
    // The whole value is kept up to the target length.
    slots s("t2049");
    textio::read_line_values("'" + at + "'", s.targets);
    EXPECT_EQ(s.texts[0], at);
}

struct failure_row {
    from src;
    std::string input;
    const char* layout;
    const char* severe;  // first line of the diagnostic; %s is the recorded file
};

TEST(FreeFormat, FailuresNameTheSourceInTheDiagnostic) {
    const failure_row rows[] = {
        {from::file, "", "r", "forrtl: severe (24): end-of-file during read, unit 50, file %s"},
        {from::file, "1.0 2.0\n", "r r r", "forrtl: severe (24): end-of-file during read, unit 50, file %s"},
        {from::line, "Si O", "t2 t2 t2",
         "forrtl: severe (24): end-of-file during read, unit -5, file Internal List-Directed Read"},
        {from::file, "abc", "r", "forrtl: severe (59): list-directed I/O syntax error, unit 50, file %s"},
        {from::line, "1.0 x", "r r",
         "forrtl: severe (59): list-directed I/O syntax error, unit -5, file Internal List-Directed Read"},
        {from::file, "'open\nstill open\n", "t4", "forrtl: severe (59): list-directed I/O syntax error, unit 50, file %s"},
        {from::file, "1 3000000000", "i i", "forrtl: severe (64): input conversion error, unit 50, file %s"},
        {from::line, "3000000000",
         "i", "forrtl: severe (64): input conversion error, unit -5, file Internal List-Directed Read"},
        {from::line, "'1.0'", "r",
         "forrtl: severe (64): input conversion error, unit -5, file Internal List-Directed Read"},
    };
    for (const failure_row& r : rows) {
        std::string severe = r.severe, path;
        outcome o;
        if (r.src == from::file) {
            file_unit f(r.input);
            path = f.path;
            slots s(r.layout);
            o = attempt(s, [&] { textio::read_values(unit, s.targets); });
        } else {
            o = read_line(r.input, r.layout);
        }
        ASSERT_TRUE(o.failed) << r.input;
        if (auto at = severe.find("%s"); at != std::string::npos) severe.replace(at, 2, path);
        EXPECT_EQ(first_line(textio::format_diagnostic(o.failure)), severe) << r.input;
    }
}

// A failure of a file read says where: the record's line (one past the last at
// the end of the file, the first line of a quoted value left open) and the
// start of the value, up to 20 bytes; a line's failure knows no line.
TEST(FreeFormat, FailuresKeepTheLineAndTheValue) {
    const struct {
        from src;
        std::string input;
        const char* layout;
        int number;
        std::uint64_t line;
        std::string value;
    } rows[] = {
        {from::file, "", "r", 24, 1, ""},
        {from::file, "1\n\n2\n", "r r r", 24, 4, ""},
        {from::file, "1 2\n3 abc 4\n", "r r r r", 59, 2, "abc"},
        {from::file, "1\n\n1.0.0,2", "r r", 59, 3, "1.0.0"},
        {from::file, "1e400", "r", 64, 1, "1e400"},
        {from::file, "0.5\r0.5", "r r", 59, 1, "0.5\r0.5"},
        {from::file, "0*1", "i", 59, 1, "0*1"},
        {from::file, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "r", 59, 1, "aaaaaaaaaaaaaaaaaaaa"},
        {from::file, "'ab\ncd", "t5", 59, 1, "'abcd"},
        {from::file, "1\n 'ab\ncd\n", "r t5", 59, 2, "'abcd"},
        {from::file, "1 (2,\n x)", "r r", 59, 2, "x)"},
        {from::line, "1 x", "i i", 59, 0, "x"},
        {from::line, "'1'", "i", 64, 0, "'1'"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.input);
        outcome o;
        if (r.src == from::file) {
            file_unit f(r.input);
            slots s(r.layout);
            o = attempt(s, [&] { textio::read_values(unit, s.targets); });
        } else {
            o = read_line(r.input, r.layout);
        }
        ASSERT_TRUE(o.failed);
        EXPECT_EQ(o.failure.number, r.number);
        EXPECT_EQ(o.failure.line, r.line);
        EXPECT_EQ(o.failure.value, r.value);
    }
}

// Values from one record alone, every one given: a record that ends first, a
// slash before the last value or a null for anything but a flag gives the read
// up (and only that record is taken); inside it every other rule holds.
TEST(FreeFormat, OneRecordReads) {
    const struct {
        std::string input;
        const char* layout;
        std::string expect;  // rendered values, E<number>, or "short"
    } rows[] = {
        {"0 0.5 1\n", "r r r", "0 0.5 1"},
        {"3*0.25 x\n", "r r r", "0.25 0.25 0.25"},
        {"0,0,,\n", "r r r", "short"},
        {"0.5,,0.5\n", "r r r", "short"},
        {"2* 0.5\n", "r r r", "short"},
        {"0.5 /\n", "r r r", "short"},
        {"0 0 0 T /\n", "r r r f f f", "short"},
        {"0 0 0 T,,F\n", "r r r f f f", "0 0 0 -1 - 0"},
        {"0 0 0 2* T\n", "r r r f f f", "0 0 0 - - -1"},
        {"0 0 0 / T\n", "r r r", "0 0 0"},
        {"0 0 0 T\rF\r.t.\n", "r r r f f f", "0 0 0 -1 0 -1"},
        {"0 0\n1\n", "r r r", "short"},
        {"\n0 0 0\n", "r r r", "short"},
        {" \t\n0 0 0\n", "r r r", "short"},
        {"0,,\n0\n", "r r r", "short"},
        {"0 0 '0\n0'\n", "r r r", "short"},
        {"0 0 (0,\n0)\n", "r r r", "short"},
        {"0 0 0 T T\nT\n", "r r r f f f", "short"},
        {"", "r r r", "E24"},
        {"0 0 x\n", "r r r", "E59"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.input);
        file_unit f(r.input);
        slots s(r.layout);
        bool whole = true;
        const outcome o = attempt(s, [&] { whole = textio::read_record_values(unit, s.targets); });
        EXPECT_EQ(whole ? o.values : "short", r.expect);
        if (!o.failed) {
            EXPECT_EQ(textio::records_taken(unit), 1u);
        }
    }
}

// Strict targets, as the POSCAR reader asks for them: only finite numbers not
// directly followed by a slash, no flag word for a number, whole flag words for
// a flag. Failures are 59 with the reason; values around them read as ever.
TEST(FreeFormat, StrictValues) {
    using fault = textio::io_failure::fault;
    const struct {
        std::string input;
        const char* layout;
        std::string expect;  // rendered values, or E59
        fault why = fault::none;
        std::string value = "";
    } rows[] = {
        // Flag words are no numbers.
        {"0.28 0.25 Te\n", "R R R", "E59", fault::none, "Te"},
        {"F\n", "R", "E59", fault::none, "F"},
        {".T.\n", "R", "E59", fault::none, ".T."},
        {"T\n", "I", "E59", fault::none, "T"},
        {"T\n", "r", "-1"},  // not strict: as ever
        // Only finite numbers.
        {"nan\n", "R", "E59", fault::not_finite, "nan"},
        {"-Infinity\n", "R", "E59", fault::not_finite, "-Infinity"},
        {"+INF 1\n", "R R", "E59", fault::not_finite, "+INF"},
        {"NaN(1)\n", "R", "E59", fault::not_finite, "NaN(1)"},
        {"inf\n", "I", "E59", fault::not_finite, "inf"},
        {"(nan, 1)\n", "R", "E59", fault::not_finite},
        {"0 0 nan\n", "R R R F F F", "E59", fault::not_finite, "nan"},
        {"nan\n", "r", "nan"},
        // A slash right after a number reads like a fraction; after a blank or a comma it ends the read.
        {"1/2\n", "R", "E59", fault::fraction, "1/2"},
        {"0.5/\n", "R", "E59", fault::fraction, "0.5/"},
        {"0.5 0.5 1/2/3,4\n", "R R R", "E59", fault::fraction, "1/2/3"},
        {"2*1/\n", "R R", "E59", fault::fraction, "2*1/"},
        {"1.0 / comment\n", "R R", "1 -"},
        {"1.0,/ 2\n", "R R", "1 -"},
        {"1/2\n", "r r", "1 -"},
        // Flags: T, F, TRUE, FALSE, bare or between full stops, or a number.
        {"T f True FALSE .t. .FALSE.\n", "F F F F F F", "-1 0 -1 0 -1 0"},
        {"1 0 2.7\n", "F F F", "1 0 2"},
        {"T T Fe\n", "F F F", "E59", fault::not_a_flag, "Fe"},
        {"Ti\n", "F", "E59", fault::not_a_flag, "Ti"},
        {".T\n", "F", "E59", fault::not_a_flag, ".T"},
        {"Tr\n", "F", "E59", fault::not_a_flag, "Tr"},
        {"Y\n", "F", "E59", fault::none, "Y"},
        {"T T Fe\n", "f f f", "-1 -1 0"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.input + r.layout);
        file_unit f(r.input);
        slots s(r.layout);
        const outcome o = attempt(s, [&] { textio::read_values(unit, s.targets); });
        EXPECT_EQ(o.values, r.expect);
        if (o.failed) {
            EXPECT_EQ(o.failure.why, r.why);
            if (!r.value.empty()) {
                EXPECT_EQ(o.failure.value, r.value);
            }
        }
    }
}

// The rest of the record a read ended in, and a word of it read as values of
// that record: its failures name the unit and the record's line.
TEST(FreeFormat, RestOfTheRecordAndItsWords) {
    file_unit f("\n \n2.0/ 3\n1.0 , 2x 3\nnext\n");
    double v = 0;
    const textio::target t[] = {textio::real_target(v)};
    EXPECT_EQ(textio::read_values_rest(unit, t), "/ 3");
    EXPECT_EQ(v, 2.0);
    EXPECT_EQ(textio::records_taken(unit), 3u);
    EXPECT_EQ(textio::read_values_rest(unit, t), ", 2x 3");
    textio::read_text_values(unit, "2/", t);
    EXPECT_EQ(v, 2.0);
    try {
        textio::read_text_values(unit, "2x", t);
        ADD_FAILURE() << "read";
    } catch (const textio::io_failure& e) {
        EXPECT_EQ(e.number, 59);
        EXPECT_EQ(e.unit, unit);
        EXPECT_EQ(e.file, f.path);
        EXPECT_EQ(e.line, 4u);
        EXPECT_EQ(e.value, "2x");
    }
    EXPECT_EQ(std::string(textio::read_record(unit)), "next");
}

// Bulk rows count as records taken.
TEST(FreeFormat, RecordsTakenCountTheBulkRows) {
    file_unit f("0 0 0\n0.5 0.5 0.5\n0 0 +1\n0 0 x\n");
    std::vector<double> v(12, 0.0);
    EXPECT_EQ(textio::read_plain_rows(unit, 4, 3, v.data(), 0, nullptr), 2u);
    EXPECT_EQ(textio::records_taken(unit), 2u);
    slots s("r r r");
    textio::read_values(unit, s.targets);
    const outcome o = attempt(s, [&] { textio::read_values(unit, s.targets); });
    EXPECT_EQ(o.values, "E59");
    EXPECT_EQ(o.failure.line, 4u);
}

// Each read starts at the record after the last one an earlier read touched.
TEST(FreeFormat, ReadsTakeWholeRecords) {
    file_unit f("1 2 3\n4 5\n\n6\n'a\nb' 7\n8 / 9 10\n11\nlast");
    std::vector<std::string> got;
    auto read = [&](const char* layout) {
        slots s(layout);
        got.push_back(attempt(s, [&] { textio::read_values(unit, s.targets); }).values);
    };
    read("i i");   // 1 2, the 3 is dropped
    read("i");     // 4
    read("i");     // the empty record is skipped: 6
    read("t2");    // a quoted value over two records
    read("i i");   // 8, then the slash
    read("i");     // 11
    read("t4");    // a last line without a line feed
    read("i");     // nothing left
    EXPECT_EQ(got, (std::vector<std::string>{"1 2", "4", "6", "[ab]", "8 -", "11", "[last]", "E24"}));
}

TEST(FreeFormat, WholeRecordReads) {
    const std::string long_record = std::string(255, 'a') + std::string(45, 'b');
    file_unit f(long_record + "\n\nDirect\n, 'x' /\n \nC\r\n\r\r\nx\ry\r\r\nend\r\r");
    std::vector<std::string> got;
    for (int k = 0; k < 9; ++k) got.emplace_back(textio::read_record(unit));
    // Nothing is interpreted or cut; a leading blank stays; every CR before the
    // LF is dropped, and those that end the file; a CR inside the record stays.
    EXPECT_EQ(got, (std::vector<std::string>{long_record, "", "Direct", ", 'x' /", " ", "C", "", "x\ry", "end"}));
    std::vector<int> numbers;
    for (int k = 0; k < 2; ++k) {  // the end stays the end
        try {
            (void)textio::read_record(unit);
        } catch (const textio::io_failure& e) {
            EXPECT_EQ(e.unit, unit);
            EXPECT_EQ(e.file, f.path);
            numbers.push_back(e.number);
        }
    }
    EXPECT_EQ(numbers, (std::vector<int>{24, 24}));
}

// A structure-file-like sequence of reads, run over a file given with LF ends,
// with CR LF ends, and with CR LF ends and no line feed after the last line.
std::string transcript(const std::string& content) {
    file_unit f(content);
    std::string out;
    auto values = [&](const char* layout) {
        slots s(layout);
        out += attempt(s, [&] { textio::read_values(unit, s.targets); }).values + "\n";
    };
    out += std::string(textio::read_record(unit)) + "\n";
    values("r");
    for (int i = 0; i < 3; ++i) values("r r r");
    const std::string names_record(textio::read_record(unit));
    slots names("t2 t2");
    out += attempt(names, [&] { textio::read_line_values(names_record, names.targets); }).values + "\n";
    values("i i");
    const std::string_view mode = textio::read_record(unit);
    out += std::string(1, mode.empty() ? ' ' : mode[0]) + "\n";
    for (int i = 0; i < 3; ++i) values("r r r f f f");
    values("t8");
    values("r");
    return out;
}

TEST(FreeFormat, CarriageReturnLineFeedReadsLikeLineFeed) {
    const std::string lf =
        "Ga N wurtzite\n 2.0\n 1.5 0.0 0.0\n0.0,1.5,0.0\n 0 0 2d0\nGa N\n 1 2\nSelective\n"
        " 0.0 0.0 0.0 T T F\n0.5 0.5 0.5 .true. .false. T\n 3*0.25 3*F\n'a b\nc'\n";
    std::string crlf;
    for (char ch : lf) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    const std::string expected = "Ga N wurtzite"
                                 "\n2\n1.5 0 0\n0 1.5 0\n0 0 2\n[Ga] [N ]\n1 2\nS\n0 0 0 -1 -1 0\n"
                                 "0.5 0.5 0.5 -1 0 -1\n0.25 0.25 0.25 0 0 0\n[a bc    ]\nE24\n";
    EXPECT_EQ(transcript(lf), expected);
    EXPECT_EQ(transcript(crlf), expected);
    EXPECT_EQ(transcript(crlf.substr(0, crlf.size() - 1)), expected);  // ends in a CR, no LF
}

// Shortest decimal forms of random doubles, and the same written with D, d or Q
// exponents, a sign-started exponent, a leading plus or 25 digits, read back
// bit for bit over many records in one read and line by line.
TEST(FreeFormat, RandomRealsInEveryWrittenFormReadBackBitForBit) {
    std::mt19937_64 rng(20240611);
    std::vector<double> values;
    std::string file, line_text;
    std::vector<std::string> lines_in;
    std::vector<std::size_t> counts;
    std::size_t in_record = 0, record_size = 1;
    const char* separators[] = {" ", "\t", ", ", " ,  "};
    for (int i = 0; i < 20000; ++i) {
        double v;
        do v = std::bit_cast<double>(rng());
        while (std::isnan(v) || std::isinf(v));
        if (i % 5 == 0) v = std::ldexp(static_cast<double>(rng() >> 11), -53) * 4.0 - 2.0;  // coordinate-like
        values.push_back(v);
        std::string s = real_text(v, i % 7 == 6 ? 24 : -1);
        std::size_t e = s.find('e');
        switch (i % 6) {
            case 1: if (e != std::string::npos) s[e] = 'D'; break;
            case 2: if (e != std::string::npos) s[e] = 'q'; break;
            case 3: if (e != std::string::npos) s.erase(e, 1); break;  // 1.5+10
            case 4: if (s[0] != '-') s = "+" + s; break;
            default: break;
        }
        if (in_record > 0) line_text += separators[i % 4];
        line_text += s;
        if (++in_record == record_size) {
            file += line_text + "\n";
            lines_in.push_back(line_text);
            counts.push_back(in_record);
            line_text.clear();
            in_record = 0;
            record_size = 1 + rng() % 5;
        }
    }
    if (!line_text.empty()) {
        file += line_text + "\n";
        lines_in.push_back(line_text);
        counts.push_back(in_record);
    }
    std::vector<double> back(values.size());
    std::vector<textio::target> targets;
    for (double& b : back) targets.push_back(textio::real_target(b));
    {
        file_unit f(file);
        textio::read_values(unit, targets);
    }
    std::size_t bad = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (std::bit_cast<std::uint64_t>(back[i]) != std::bit_cast<std::uint64_t>(values[i]) && bad++ < 5)
            ADD_FAILURE() << "value " << i << " read back differently";
    EXPECT_EQ(bad, 0u);

    std::vector<double> from_lines(values.size(), 0.0);
    std::size_t at = 0;
    for (std::size_t r = 0; r < lines_in.size(); ++r) {
        std::vector<textio::target> t;
        for (std::size_t k = 0; k < counts[r]; ++k) t.push_back(textio::real_target(from_lines[at + k]));
        textio::read_line_values(lines_in[r], t);
        at += counts[r];
    }
    EXPECT_EQ(at, values.size());
    EXPECT_EQ(std::memcmp(from_lines.data(), values.data(), values.size() * sizeof(double)), 0);
}

// Plain decimals of every length around the exact short path (19 digits, 2^53,
// 22 decimals) read as std::from_chars reads them, bit for bit.
TEST(FreeFormat, PlainDecimalsMatchCorrectRounding) {
    std::mt19937_64 rng(97);
    std::vector<std::string> texts = {"9007199254740992", "9007199254740993", "0.9007199254740993",
                                      "-0.0", "0.0000000000000000000001", "0.00000000000000000000001",
                                      "1234567890123456789", "12345678901234567890", "18446744073709551621",
                                      ".18446744073709551621", "-.5", "5."};
    for (int i = 0; i < 20000; ++i) {
        std::size_t whole = rng() % 6, frac = rng() % 24;
        std::string s = rng() % 3 == 0 ? "-" : "";
        for (std::size_t k = 0; k < whole; ++k) s += static_cast<char>('0' + rng() % 10);
        if (frac > 0 || whole == 0) {
            s += '.';
            for (std::size_t k = 0; k < std::max<std::size_t>(frac, 1); ++k) s += static_cast<char>('0' + rng() % 10);
        }
        texts.push_back(s);
    }
    std::size_t bad = 0;
    for (const std::string& s : texts) {
        double want = 0.0, got = 0.0;
        std::from_chars(s.data(), s.data() + s.size(), want);
        const textio::target t[] = {textio::real_target(got)};
        textio::read_line_values("  " + s + ",", t);
        if (std::bit_cast<std::uint64_t>(got) != std::bit_cast<std::uint64_t>(want) && bad++ < 5)
            ADD_FAILURE() << s << " read as " << real_text(got) << ", not " << real_text(want);
    }
    EXPECT_EQ(bad, 0u);
}

// Position-like records in bulk against one read_values per row: the same
// values bit for bit, the same place in the file afterwards. Most records are
// plain; now and then one is not (a D exponent, a row over two records, a
// blank record, commas, a repeat, a quoted flag, tabs, CR LF, words after the
// values) and the bulk read must stop before it, the row read one at a time,
// and the bulk read go on. Large enough for the rows to cross input blocks.
TEST(FreeFormat, PlainRowsInBulkReadAsOneByOne) {
    const std::vector<std::string> odd = {"1.5D0 2 3 T F T", "1.5 2.5\n3.5 T F T", "\n\n0.25 0.5 0.75 F F F",
                                          "1,2,3,T,F,T", "2*0.5 1 T T F", "0.1 0.2 0.3 '-1' F T",
                                          "\t0.1\t0.2 0.3 T\tF T", "0.1 0.2 0.3 .TRUE. .false. T extra words",
                                          "+0.5 -0.5 1e-3 T F F", "0.1 0.2 0.3 T F T\r", "-.5 5. 0 t f t"};
    for (const bool flags : {true, false}) {
        SCOPED_TRACE(flags ? "three reals and three flags" : "three reals");
        std::mt19937_64 rng(flags ? 11 : 12);
        const std::size_t n = 60000;
        std::string text;
        auto real = [&] {
            std::string v = rng() % 2 ? "-" : "";
            v += std::to_string(rng() % 300) + "." + std::to_string(1000000000000000 + rng() % 9000000000000000);
            return v;
        };
        for (std::size_t r = 0; r < n; ++r) {
            if (rng() % 500 == 0) {
                text += odd[rng() % odd.size()] + "\n";
                continue;
            }
            text += "  " + real() + "  " + real() + "  " + real();
            if (flags) text += rng() % 2 ? " T T F" : " F F T";
            text += rng() % 50 == 0 ? "\r\n" : "\n";
        }
        text += "  9.0 9.0 9.0 T T T\nafter\n";  // a record past the rows, then the next one
        const std::size_t per = flags ? 3 : 0;

        std::vector<double> want(3 * n, real_unset), got(3 * n, real_unset);
        std::vector<std::int32_t> want_f(3 * n, int_unset), got_f(3 * n, int_unset);
        std::string want_next, got_next;
        auto one = [&](std::vector<double>& p, std::vector<std::int32_t>& f, std::size_t i) {
            std::vector<textio::target> t = {textio::real_target(p[3 * i]), textio::real_target(p[3 * i + 1]),
                                             textio::real_target(p[3 * i + 2])};
            if (flags)
                for (int k = 0; k < 3; ++k) t.push_back(textio::flag_target(f[3 * i + k]));
            textio::read_values(unit, t);
        };
        {
            file_unit u(text);
            for (std::size_t i = 0; i < n; ++i) one(want, want_f, i);
            want_next = textio::read_record(unit);
        }
        std::size_t in_bulk = 0;
        {
            file_unit u(text);
            for (std::size_t i = 0; i < n;) {
                const std::size_t k = textio::read_plain_rows(unit, n - i, 3, &got[3 * i], per, flags ? &got_f[3 * i] : nullptr);
                in_bulk += k;
                i += k;
                if (i < n) one(got, got_f, i++);
            }
            got_next = textio::read_record(unit);
        }
        EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(double)), 0);
        EXPECT_EQ(got_f, want_f);
        EXPECT_EQ(got_next, want_next);
        EXPECT_EQ(got_next, "  9.0 9.0 9.0 T T T");
        EXPECT_GT(in_bulk, n * 9 / 10);
    }
}

}  // namespace
