// The command line's parts on their own: option parsing into its struct and its
// usage errors, the --files-from list, output paths beside the inputs, JSON
// report text, and the gzip source adapter.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support.hpp"
#include "velkorin/cli/command_line.hpp"
#include "velkorin/cli/inputs.hpp"
#include "velkorin/cli/report_json.hpp"
#include "velkorin/input/gzip_source.hpp"
#include "velkorin/input/input_list.hpp"
#include "velkorin/version.hpp"

using namespace testing_support;
using velkorin::command_line;

namespace {

// Parses the words (without the program name); the usage error's line, or "".
std::string parse(std::vector<std::string> words, command_line* out = nullptr) {
    // The name goes in as argv[0], so callers list just what a user would type after it. This
    // insert has to come before argv is filled, because growing the vector later could move the
    // strings the pointers refer to.
    words.insert(words.begin(), "velkorin");
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    // The closing null keeps to C's rule that argv[argc] is null and is not counted: for {"-j",
    // "3"} the count passed is 3 while argv holds four pointers.
    argv.push_back(nullptr);
    try {
        command_line c = velkorin::parse_command_line(static_cast<int>(words.size()), argv.data());
        // Reached after a parse that did not throw, so a usage error leaves *out as it was. The
        // whole struct is replaced, which lets a test reuse one variable for several parses.
        if (out != nullptr) *out = std::move(c);
        return "";
    } catch (const velkorin::usage_error& e) {
        return e.line;
    }
}

TEST(CommandParts, OptionsAnywhereAndDashDashEndsThem) {
    command_line c;
    // Inputs stand between options here, and -nq is two flags in one word. After "--" the words
    // "-o" and "-" are inputs, so four inputs are expected and have_output stays false.
    ASSERT_EQ(parse({"a", "-j", "3", "--name=STRU_relaxed", "b", "-nq", "--check", "--", "-o", "-"}, &c), "");
    EXPECT_EQ(c.inputs, (std::vector<std::string>{"a", "b", "-o", "-"}));
    EXPECT_EQ(c.jobs, 3u);
    EXPECT_EQ(c.name, "STRU_relaxed");
    EXPECT_TRUE(c.no_clobber && c.quiet && c.check);
    EXPECT_FALSE(c.have_output);

    // The other spellings of a value: joined to its letter (-o- gives "-"), as the next word, and
    // after an equals sign. --no-c is a shortened long name, accepted because it fits a single
    // option.
    ASSERT_EQ(parse({"-o-", "--files-from", "list", "--report", "r.json", "--jobs=2", "--no-c"}, &c), "");
    EXPECT_TRUE(c.have_output && c.have_list && c.have_report && c.no_clobber);
    EXPECT_EQ(c.output, "-");
    EXPECT_EQ(c.list, "list");
    EXPECT_EQ(c.report, "r.json");
    EXPECT_EQ(c.jobs, 2u);

    ASSERT_EQ(parse({"--version", "x", "-h"}, &c), "");
    EXPECT_EQ(c.what, command_line::action::help);  // help wins, in either order
    // The help action of the parse before must not linger, so this also shows that each parse
    // starts from a fresh struct.
    ASSERT_EQ(parse({"--version"}, &c), "");
    EXPECT_EQ(c.what, command_line::action::version);
}

TEST(CommandParts, UsageErrorsNameTheProblem) {
    // Messages quote the option without its value ('--frob' for --frob=1) and, from a group of
    // letters, just the one at fault ('-x' for -qx). The word after -j is taken as its value even
    // when it begins with a dash, so "-1" is a bad number and not an unknown option. The last two
    // rows give -o and --name in both orders and expect the same line.
    const struct {
        std::vector<std::string> words;
        std::string line;
    } rows[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--frob=1"}, "unknown option '--frob'"},
        {{"-x"}, "unknown option '-x'"},
        {{"-qx", "a"}, "unknown option '-x'"},
        {{"--n"}, "option '--n' is ambiguous"},
        {{"--check=yes"}, "option '--check' takes no value"},
        {{"-j"}, "option '-j' needs a value"},
        {{"a", "--name"}, "option '--name' needs a value"},
        {{"-j", "0"}, "-j needs a whole number from 1, not '0'"},
        {{"-j", "four"}, "-j needs a whole number from 1, not 'four'"},
        {{"-j", "4x"}, "-j needs a whole number from 1, not '4x'"},
        {{"-j", "-1"}, "-j needs a whole number from 1, not '-1'"},
        {{"-j", "99999999999"}, "-j needs a whole number from 1, not '99999999999'"},
        {{"--name", "a/STRU"}, "--name needs a file name without '/', not 'a/STRU'"},
        {{"--name", ".."}, "--name needs a file name without '/', not '..'"},
        {{"--name="}, "--name needs a file name without '/', not ''"},
        {{"-o", ""}, "option '-o' needs a value that is not empty"},
        {{"--report="}, "option '--report' needs a value that is not empty"},
        {{"--files-from", "l", "a", "--files-from=m"}, "--files-from given twice"},
        {{"--report", "r", "--report", "r"}, "--report given twice"},
        {{"--name", "X", "a", "-o", "Y"}, "-o and --name cannot be given together"},
        {{"-o", "Y", "--name=STRU"}, "-o and --name cannot be given together"},
    };
    for (const auto& r : rows) {
        std::string joined;
        for (const auto& w : r.words) joined += w + " ";
        // parse takes its words by value, so the program name it inserts does not get into the
        // row; the joined words tell which row failed.
        EXPECT_EQ(parse(r.words), r.line) << joined;
    }
}

TEST(CommandParts, ListsSplitAtNulWhenTheyHoldOneElseAtLineFeeds) {
    using v = std::vector<std::string>;
    using velkorin::list_fault;
    // Built from the reader's own bound, so the rows below stay exactly at the limit, or one byte
    // past it, if the bound changes.
    const std::string longest(velkorin::longest_list_entry, 'x');
    // Rows with a NUL give their length, since a plain literal would end at the first one. Blank
    // lines are skipped in a line feed list, but an empty name between NULs is a fault. On a fault
    // the entries read before it are still expected: "a", then a name one byte too long, leaves
    // {"a"}. The CR of a CR LF does not count towards the length, so the longest entry followed by
    // CR LF is accepted.
    const struct {
        std::string bytes;
        v entries;
        list_fault fault;
    } rows[] = {
        {"a\nb c\n\nd", {"a", "b c", "d"}, list_fault::none},
        {"a\r\nb\r\n\r\nc\r", {"a", "b", "c\r"}, list_fault::none},  // CR before LF only
        {std::string("a\nb\0c\0", 6), {"a\nb", "c"}, list_fault::none},
        {std::string("a\r\n\0", 4), {"a\r\n"}, list_fault::none},  // names keep their bytes
        {"", {}, list_fault::none},
        {"\n\n", {}, list_fault::none},
        {longest + "\r\n" + longest, {longest, longest}, list_fault::none},
        {std::string("a\0\0", 3), {"a"}, list_fault::empty_name},
        {std::string("\0a", 2), {}, list_fault::empty_name},
        {"a\n" + longest + "x\n", {"a"}, list_fault::long_name},
        {longest + std::string("x\0", 2), {}, list_fault::long_name},
    };
    for (const auto& r : rows) {
        v entries;
        // The label is cut to 20 bytes because some rows hold entries of the greatest length.
        EXPECT_EQ(velkorin::split_list(r.bytes, entries), r.fault) << r.bytes.substr(0, 20);
        EXPECT_EQ(entries, r.entries) << r.bytes.substr(0, 20);
    }
}

TEST(CommandParts, OutputsBesideInputsAndClashesOnTheResolvedDirectory) {
    scratch_dir d;
    ::mkdir(d.file("a").c_str(), 0777);
    ::mkdir(d.file("b").c_str(), 0777);
    ::symlink("a", d.file("link").c_str());
    // The working directory belongs to the whole process, so it is kept here and set back in the
    // last line. The relative inputs below resolve against the scratch directory.
    const std::string was = std::filesystem::current_path();
    std::filesystem::current_path(d.path);
    command_line c;
    // One input of each shape: a file in a directory, a directory, a bare file name, standard
    // input, and a file whose directory does not exist.
    c.inputs = {"a/CONTCAR", "b/", "CONTCAR", "-", "missing/POSCAR"};
    const auto in = velkorin::resolve_inputs(c);
    ASSERT_EQ(in.size(), 5u);
    EXPECT_EQ(in[0].path + " " + in[0].output, "a/CONTCAR a/STRU");
    // A directory stands for the POSCAR inside it, and the trailing slash is not doubled in either
    // path.
    EXPECT_EQ(in[1].path + " " + in[1].output, "b/POSCAR b/STRU");
    EXPECT_EQ(in[2].path + " " + in[2].output, "CONTCAR STRU");
    EXPECT_TRUE(in[3].standard_input);
    EXPECT_EQ(in[3].output, "-");
    EXPECT_EQ(velkorin::text_name(in[3]), "standard input");
    // A missing directory is no error at this stage; the paths are worked out all the same.
    EXPECT_EQ(in[4].output, "missing/STRU");

    // Directories are compared after links and "./" are resolved, but the message keeps the user's
    // spelling and takes the output path from the later input: a and link/ clash as 'link/STRU'.
    // Inputs in between that do not clash are not named, as b/CONTCAR in the third row. Two inputs
    // in the same missing directory clash too.
    const struct {
        std::vector<std::string> inputs;
        std::string line;  // "" when accepted
    } rows[] = {
        {{"a", "link/"}, "'a' and 'link/' would both write 'link/STRU'"},
        {{"a/POSCAR", "./a"}, "'a/POSCAR' and './a' would both write './a/STRU'"},
        {{"a/CONTCAR", "b/CONTCAR", "a/x"}, "'a/CONTCAR' and 'a/x' would both write 'a/STRU'"},
        {{"STRU_src", "."}, "'STRU_src' and '.' would both write './STRU'"},
        {{"missing/a", "missing/b"}, "'missing/a' and 'missing/b' would both write 'missing/STRU'"},
        {{"-", "-"}, "standard input ('-') given more than once"},
        {{"a", "b"}, ""},
    };
    for (const auto& r : rows) {
        command_line k;
        k.inputs = r.inputs;
        // Stays empty when nothing is thrown, which is what the accepted row expects.
        std::string line;
        try {
            velkorin::resolve_inputs(k);
        } catch (const velkorin::usage_error& e) {
            line = e.line;
        }
        EXPECT_EQ(line, r.line) << r.inputs[0];
    }
    command_line k;
    k.inputs = {"a", "link"};
    k.check = true;  // nothing is written, so nothing clashes
    EXPECT_NO_THROW(velkorin::resolve_inputs(k));
    // With check off again, two inputs and one output x must be refused. The struct is filled by
    // hand, so the refusal comes from resolve_inputs and not from the parser.
    k.check = false;
    k.name = "STRU_b";
    k.inputs = {"a", "b"};
    k.have_output = true;
    k.output = "x";
    EXPECT_THROW(velkorin::resolve_inputs(k), velkorin::usage_error);
    std::filesystem::current_path(was);
}

TEST(CommandParts, JsonStringsEscapeQuotesControlsAndBadBytes) {
    // Well-formed UTF-8 passes unchanged, while each byte of an ill-formed sequence becomes its
    // own U+FFFD (EF BF BD): one for a lone C3, two for C0 80, three for the surrogate ED A0 80.
    // DEL is escaped like the control characters.
    const struct {
        std::string text, json;
    } rows[] = {
        {"runs/a/CONTCAR", "\"runs/a/CONTCAR\""},
        {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
        {"tab\there\nline\r", "\"tab\\there\\nline\\r\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
        {"Fe\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"Fe\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        {"bad \xFF \xC3 \xC0\x80 \xED\xA0\x80", "\"bad \xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& r : rows) {
        std::string out;
        velkorin::append_json_string(out, r.text);
        EXPECT_EQ(out, r.json);
    }
    std::string line;
    velkorin::outcome o;
    o.status = 59;
    o.message = "forrtl: severe (59): list-directed I/O syntax error, unit 2, file /x/POSCAR";
    o.where = "line 7, count of species 1: 'x'";
    o.system = "forrtl: not in the report";
    // The false makes the output null although a path is passed. The where text follows the
    // message after an escaped line feed, the system text is left out, and a real line feed ends
    // the object, giving one report per line.
    velkorin::append_report_line(line, "a", "a/STRU", false, o);
    EXPECT_EQ(line,
              "{\"input\": \"a\", \"output\": null, \"status\": 59, \"message\": \"forrtl: severe (59): list-directed "
              "I/O syntax error, unit 2, file /x/POSCAR\\nline 7, count of species 1: 'x'\", \"labels_from\": null}\n");
}

// Everything the adapter gives over the file's bytes, pulled n bytes at a time;
// the errno of a refused pull after the text, as "<errno N>".
std::string pulled(const std::string& file_bytes, bool sniff, std::size_t n) {
    scratch_dir d;
    d.put("in", file_bytes);
    const int fd = ::open(d.file("in").c_str(), O_RDONLY);
    velkorin::gzip_input in;
    in.fd = fd;
    in.sniff = sniff;
    std::string out(n, '\0'), all;
    for (;;) {
        // A negative result is a failure with its reason in errno, 0 is the end, and anything else
        // is the number of bytes placed in the buffer.
        const long k = velkorin::pull_gzip(&in, out.data(), n);
        if (k < 0) {
            // Text delivered before the failure stays in front of the marker, so callers can check
            // both.
            all += "<errno " + std::to_string(errno) + ">";
            break;
        }
        if (k == 0) break;
        all.append(out.data(), static_cast<std::size_t>(k));
    }
    // The descriptor is opened and closed by this function; the adapter is released first, while
    // its descriptor is still open.
    velkorin::release(in);
    ::close(fd);
    return all;
}

TEST(CommandParts, GzipSourceInflatesMembersPassesPlainBytesAndRefusesDamage) {
    std::string text;
    // The multiplier varies the digits from line to line, so the text does not shrink to almost
    // nothing: i = 1 gives 0.7919 and i = 13 gives 0.2947.
    for (int i = 0; i < 20000; ++i) text += "  0." + std::to_string(i * 7919 % 100000) + "  0.5  0.25\n";
    const std::string gz = gzipped(text);
    // One byte at a time, a small odd size, and a buffer larger than the whole text, which stays
    // under 420,000 bytes.
    for (std::size_t n : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
        EXPECT_EQ(pulled(gz, false, n), text) << n;
        EXPECT_EQ(pulled(gz, true, n), text) << n;
        EXPECT_EQ(pulled(text, true, n), text) << n;  // not gzip: passed through
    }
    EXPECT_EQ(pulled(gzipped("one\n") + gzipped("two\n"), true, 4096), "one\ntwo\n");
    EXPECT_EQ(pulled("", true, 4096), "");
    const std::string bad = "<errno " + std::to_string(EBADMSG) + ">";
    const std::string cut = pulled(gz.substr(0, gz.size() / 2), false, 4096);
    // The marker is tested first, so the subtraction cannot wrap. What came before it must be a
    // true beginning of the text: damage may shorten the output but not alter it.
    EXPECT_TRUE(cut.ends_with(bad) && text.starts_with(cut.substr(0, cut.size() - bad.size()))) << cut.size();
    EXPECT_TRUE(pulled(gz.substr(0, gz.size() - 4), false, 4096).ends_with(bad));  // the length field cut
    std::string flipped = gz;
    // XOR with a value other than zero is sure to change the byte.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
    EXPECT_TRUE(pulled(flipped, false, 4096).ends_with(bad));
    EXPECT_TRUE(pulled(gzipped("one\n") + "trailing", false, 4096).ends_with(bad));
    // Zero bytes after the last member are padding, also past a block of the
    // adapter; anything else after them is damage.
    const std::string zeros(std::size_t{1} << 17, '\0');
    for (const bool sniff : {false, true}) {
        EXPECT_EQ(pulled(gz + std::string(3, '\0'), sniff, 4096), text);
        EXPECT_EQ(pulled(gzipped("one\n") + gzipped("two\n") + zeros, sniff, 7), "one\ntwo\n");
        EXPECT_TRUE(pulled(gzipped("one\n") + zeros + "x", sniff, 4096).ends_with(bad));
        EXPECT_TRUE(pulled(gzipped("one\n") + std::string(2, '\0') + gzipped("two\n"), sniff, 4096).ends_with(bad));
    }
    // The two magic bytes alone already count as gzip, so this is a cut member and is not passed
    // through as plain text.
    EXPECT_TRUE(pulled("\x1f\x8b", true, 4096).ends_with(bad));
}

}  // namespace

namespace {

// The version is the project's (CMakeLists.txt); the manual page's header names it too.
TEST(CommandParts, ManualPageHeaderNamesTheVersion) {
    std::ifstream in(std::string(VELKORIN_SOURCE_DIR) + "/docs/velkorin.1");
    std::string header;
    std::getline(in, header);
    // A page that cannot be opened leaves the header empty and fails here. The closing quote is
    // part of the search, so a longer version that merely begins the same does not match.
    EXPECT_NE(header.find("\"velkorin " + std::string(velkorin::version) + "\""), std::string::npos) << header;
    EXPECT_EQ(std::string(velkorin::version), "0.1.0");
}

}  // namespace
