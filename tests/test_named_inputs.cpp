// Named inputs as whole processes: one input's failure told in the lines a batch
// prints for it (and its report line the batch's), standard output without a
// reader, gzip through pipes, FIFOs and short first reads, zero padding, and
// species option labels that name no species.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support.hpp"

using namespace testing_support;

namespace {

const std::string gan = example_file("gan", "POSCAR");
const std::string gan_stru = example_file("gan", "STRU");
const std::string bad_lattice = "x\n1.0\n0 0 0\n0 0 0\n0 0 0\nSi\n1\nDirect\n0 0 0\n";

// The report's line of one input, from a report of several.
std::string report_line_of(const std::string& report, const std::string& input) {
    for (const std::string& line : lines(report))
        if (line.starts_with("{\"input\": \"" + input + "\"")) return line;
    return "";
}

// Each kind of failure of an input X, run as the only input, as a list of one
// and beside a good input in a batch: the same lines, whose text is X's own,
// the report line the same; the status X's own alone, 10 in the batch.
TEST(NamedInputs, OneInputIsToldAsABatchTellsIt) {
    struct row_ {
        const char* what;
        std::map<std::string, std::string> files;  // X is "x"
        std::string input;                         // as given
        int status;
        std::string err;     // {dir}: the run's directory
        std::string labels;  // the report's labels_from, as JSON
    } rows[] = {
        {"a refusal", {{"x/POSCAR", bad_lattice}}, "x", 2, "x: ERROR in lattice cell. Stop!!!\n", "null"},
        {"no POSCAR in a directory", {{"x/CONTCAR", gan}}, "x/", 1, "x/: Error: file = x/POSCAR is not found, ABORTING!\n", "null"},
        {"a read failure that says where", {{"x/CONTCAR", "t\n1\n1 0 0\n0 1 0\n0 0 1\nSi\n1\nDirect\n0 0 x\n"}},
         "x/CONTCAR", 59,
         "x/CONTCAR: forrtl: severe (59): list-directed I/O syntax error, unit 2, file {dir}/x/CONTCAR\n"
         "x/CONTCAR: line 9, the position of atom 1 of 1: cannot read 'x' as a coordinate\n", "\"names line\""},
        {"a failure with the system's text", {{"x/POSCAR", gan}}, "x", 38,
         "x: forrtl: No space left on device\nx: forrtl: severe (38): error during write, unit 11, file {dir}/x/STRU\n", "\"names line\""},
        {"a damaged gzip stream", {{"x/c.gz", gzipped(gan).substr(0, 40)}}, "x/c.gz", 39,
         "x/c.gz: forrtl: Bad message\nx/c.gz: forrtl: severe (39): error during read, unit 2, file {dir}/x/c.gz\n", "null"},
    };
    for (const row_& r : rows) {
        SCOPED_TRACE(r.what);
        scratch_dir d;
        put_files(d, r.files);
        put_files(d, {{"good/POSCAR", gan}, {"list", r.input + "\n"}});
        if (r.status == 38) std::filesystem::create_symlink("/dev/full", d.file("x/STRU"));
        std::string err = r.err;
        for (auto at = err.find("{dir}"); at != std::string::npos; at = err.find("{dir}", at)) err.replace(at, 5, d.path);

        run_result got = run_velkorin(d.path, {"--report", "alone.json", r.input});
        EXPECT_EQ(got.status, r.status);
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.err, err);
        got = run_velkorin(d.path, {"--files-from", "list"});
        EXPECT_EQ(got.status, r.status);
        EXPECT_EQ(got.out + got.err, err);
        got = run_velkorin(d.path, {"-j", "1", "--report", "batch.json", "good", r.input});
        EXPECT_EQ(got.status, 10);
        EXPECT_EQ(got.out + got.err, err + "velkorin: 1 converted, 1 failed\n");

        // The report's message: the severe or refusal line and the where-line.
        std::string message;
        for (const std::string& line : lines(err)) {
            const std::string text = line.substr(r.input.size() + 2);
            if (text.starts_with("forrtl: ") && !text.starts_with("forrtl: severe")) continue;
            message += (message.empty() ? "" : "\\n") + text;
        }
        const std::string report = "{\"input\": \"" + r.input + "\", \"output\": null, \"status\": " +
                                   std::to_string(r.status) + ", \"message\": \"" + message + "\", \"labels_from\": " + r.labels + "}";
        EXPECT_EQ(d.get("alone.json"), report + "\n");
        EXPECT_EQ(report_line_of(*d.get("batch.json"), r.input), report);
    }
}

// Standard input is named "standard input" in the lines, alone and in a batch;
// the report keeps "-" as given. The run with no arguments keeps its forms.
TEST(NamedInputs, StandardInputIsNamedAndTheRunWithoutArgumentsKeepsItsForms) {
    scratch_dir d;
    put_files(d, {{"good/POSCAR", gan}, {"stdin", bad_lattice}, {"POSCAR", bad_lattice}});
    const std::string line = "standard input: ERROR in lattice cell. Stop!!!\n";
    run_result got = run_velkorin(d.path, {"-"}, {}, d.file("stdin"));
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.out + got.err, line);
    got = run_velkorin(d.path, {"-j", "1", "--report", "r.json", "good", "-", "-o", "x"}, {}, d.file("stdin"));
    EXPECT_EQ(got.status, 8);  // -o with two inputs
    got = run_velkorin(d.path, {"-j", "1", "--report", "r.json", "good", "-"}, {}, d.file("stdin"));
    EXPECT_EQ(got.status, 10);
    EXPECT_EQ(got.out + got.err, line + "velkorin: 1 converted, 1 failed\n");
    EXPECT_EQ(report_line_of(*d.get("r.json"), "-"),
              "{\"input\": \"-\", \"output\": null, \"status\": 2, \"message\": \"ERROR in lattice cell. Stop!!!\", \"labels_from\": null}");

    got = run_velkorin(d.path);
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.out, "   ERROR in lattice cell. Stop!!!\n");
    EXPECT_EQ(got.err, "");
    got = run_velkorin(d.path, {"-o", "-"});
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, "   ERROR in lattice cell. Stop!!!\n");
    d.put("POSCAR", "");
    got = run_velkorin(d.path);
    EXPECT_EQ(got.status, 24);
    EXPECT_EQ(got.out, "");
    const std::vector<std::string> err = lines(got.err);
    ASSERT_GE(err.size(), 3u);
    EXPECT_EQ(err.front(), "forrtl: severe (24): end-of-file during read, unit 2, file " + d.path + "/POSCAR");
    EXPECT_TRUE(err[1].starts_with("Image ")) << err[1];  // the table of calls
    EXPECT_EQ(err.back(), "velkorin: POSCAR line 1, the title: the file is empty");
}

// Runs velkorin in dir with standard output on a pipe whose reader has gone.
run_result run_without_reader(const std::string& dir, const std::vector<std::string>& args) {
    scratch_dir io;
    int fds[2];
    if (::pipe(fds) != 0) return {};
    ::close(fds[0]);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int e = ::open(io.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (e < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
        ::signal(SIGPIPE, SIG_DFL);  // as a shell starts it
        ::dup2(fds[1], 1);
        ::dup2(e, 2);
        std::vector<std::string> a = args;
        std::vector<char*> argv{const_cast<char*>(VELKORIN_BIN)};
        for (std::string& s : a) argv.push_back(s.data());
        argv.push_back(nullptr);
        ::execv(VELKORIN_BIN, argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    run_result r;
    r.status = exit_status(ws);
    r.err = io.get("err").value_or("");
    return r;
}

TEST(NamedInputs, StruToAPipeWithoutReaderEndsWithItsLinesAnd38) {
    scratch_dir d;
    put_files(d, {{"run1/POSCAR", gan}});
    const run_result got = run_without_reader(d.path, {"-o", "-", "run1"});
    EXPECT_EQ(got.status, 38);
    EXPECT_EQ(got.err, "run1: forrtl: Broken pipe\nrun1: forrtl: severe (38): error during write, unit 6, file /dev/stdout\n");
}

// A writer process for a FIFO: opens it, writes the parts with a pause
// between them (a reader's first read then gives the first part alone).
// Returns once the writer has the FIFO open: a reader that opened it first
// would meet its end at once (the run opens it without waiting), and the
// writer would then wait for a reader for ever. Opened for reading too, so
// that the open does not wait for the run.
pid_t write_fifo_later(const std::string& fifo, const std::vector<std::string>& parts) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid != 0) {
        ::close(ready[1]);
        char c;
        while (::read(ready[0], &c, 1) < 0 && errno == EINTR) {
        }
        ::close(ready[0]);
        return pid;
    }
    const int fd = ::open(fifo.c_str(), O_RDWR);
    ::close(ready[1]);
    for (const std::string& p : parts) {
        if (fd < 0 || ::write(fd, p.data(), p.size()) != static_cast<ssize_t>(p.size())) ::_exit(1);
        ::usleep(200'000);
    }
    ::_exit(0);
}

void reap(pid_t pid) {
    int ws = 0;
    ::waitpid(pid, &ws, 0);
}

// gzip is told from the first bytes read wherever they come from; plain bytes
// through the same ways are read as they are.
TEST(NamedInputs, GzipThroughPipesFifosAndAOneByteFirstRead) {
    const std::string gz = gzipped(gan);
    struct row_ {
        const char* what;
        std::vector<std::string> parts;  // written to the FIFO one after another
        bool as_stdin;                   // the FIFO is standard input ("-"), else named
    } rows[] = {
        {"a named FIFO, gzip", {gz}, false},
        {"a named FIFO, plain", {gan}, false},
        {"a named FIFO, gzip, one byte first", {gz.substr(0, 1), gz.substr(1)}, false},
        {"standard input, gzip, one byte first", {gz.substr(0, 1), gz.substr(1)}, true},
        {"standard input, plain, one byte first", {gan.substr(0, 1), gan.substr(1)}, true},
    };
    for (const row_& r : rows) {
        SCOPED_TRACE(r.what);
        scratch_dir d;
        ASSERT_EQ(::mkfifo(d.file("in").c_str(), 0666), 0);
        const pid_t writer = write_fifo_later(d.file("in"), r.parts);
        const run_result got = r.as_stdin ? run_velkorin(d.path, {"-"}, {}, d.file("in"))
                                          : run_velkorin(d.path, {"-o", "-", "in"});
        reap(writer);
        EXPECT_EQ(got.status, 0) << got.err;
        EXPECT_EQ(got.out, gan_stru);
        EXPECT_EQ(got.err, "");
    }

    // A pipe named by /dev/fd, as a shell's <(...) names it.
    scratch_dir d;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], gz.data(), gz.size()), static_cast<ssize_t>(gz.size()));
    ::close(fds[1]);
    const run_result got = run_velkorin(d.path, {"-o", "-", "/dev/fd/" + std::to_string(fds[0])});
    ::close(fds[0]);
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out, gan_stru);
}

// Zero bytes after the last member are accepted, as gzip -t accepts them;
// anything else after the member stays damage. ./POSCAR of the run without
// arguments is never decompressed.
TEST(NamedInputs, ZeroPaddingAfterTheLastMember) {
    const std::string gz = gzipped(gan);
    struct row_ {
        const char* what;
        std::string bytes;
        int status;
        std::string out;
    } rows[] = {
        {"a few zeros", gz + std::string(7, '\0'), 0, gan_stru},
        {"zeros past a read block", gzipped(gan.substr(0, 40)) + gzipped(gan.substr(40)) + std::string(200'000, '\0'), 0,
         gan_stru},
        {"zeros, then a byte", gz + std::string(512, '\0') + "x", 39, ""},
        {"not zeros", gz + "tail", 39, ""},
    };
    for (const row_& r : rows) {
        SCOPED_TRACE(r.what);
        scratch_dir d;
        d.put("c.gz", r.bytes);
        run_result got = run_velkorin(d.path, {"-o", "-", "c.gz"});
        EXPECT_EQ(got.status, r.status) << got.err;
        EXPECT_EQ(got.out, r.out);
        got = run_velkorin(d.path, {"-"}, {}, d.file("c.gz"));
        EXPECT_EQ(got.status, r.status) << got.err;
        EXPECT_EQ(got.out, r.out);
    }
    scratch_dir d;
    d.put("POSCAR", gz + std::string(7, '\0'));
    const run_result got = run_velkorin(d.path);
    EXPECT_EQ(got.status, 7);
    EXPECT_EQ(got.out, "   ERROR: POSCAR is not a plain text file. Stop!!!\n");
}

// A LABEL that names no species: status 11 for the only input, however it is
// given; in a batch ignored per input, and when no input has the species, a
// line after the summary (also under -q) and status 10.
TEST(NamedInputs, LabelsThatNameNoSpecies) {
    const std::string si = "Si\n1.0\n5 0 0\n0 5 0\n0 0 5\nSi\n1\nDirect\n0 0 0\n";
    struct row_ {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string err;
        std::vector<std::string> written;  // of gan/STRU, si/STRU, STRU
    } rows[] = {
        {"one input", {"--mass", "ga=70", "gan"}, 11,
         "gan: ERROR: --mass names ga, which is no species of gan/POSCAR. Stop!!!\n", {}},
        {"one input, --check", {"--check", "--orb", "Si=Si.orb", "gan/POSCAR"}, 11,
         "gan/POSCAR: ERROR: --orb names Si, which is no species of gan/POSCAR. Stop!!!\n", {}},
        {"a list of one", {"--pp", "Ga=Ga.upf", "--pp", "Si=Si.upf", "--files-from", "list"}, 11,
         "si/: ERROR: --pp names Ga, which is no species of si/POSCAR. Stop!!!\n", {}},
        {"standard input", {"--mass", "Fe=55.8", "-", "-o", "STRU"}, 11,
         "standard input: ERROR: --mass names Fe, which is no species of standard input. Stop!!!\n", {}},
        {"a batch, each label names a species of some input",
         {"-j", "1", "--mass", "auto", "--mass", "Si=28.1", "--mass", "Ga=69.7", "gan", "si"}, 0, "velkorin: 2 converted, 0 failed\n",
         {"gan/STRU", "si/STRU"}},
        {"a batch, labels of no input",
         {"-j", "1", "--mass", "auto", "--mass", "si=28", "--pp", "Fe=Fe.upf", "--pp-dir", "pp", "gan", "si"}, 10,
         "velkorin: 2 converted, 0 failed\n"
         "velkorin: --pp Fe=Fe.upf named no species of any input\n"
         "velkorin: --mass si=28 named no species of any input\n",
         {"gan/STRU", "si/STRU"}},
        {"a batch, -q", {"-q", "--mass", "si=28", "--check", "gan", "si"}, 10,
         "velkorin: --mass si=28 named no species of any input\n", {}},
        {"a batch whose inputs never reached their species", {"-j", "1", "--mass", "si=28", "bad", "none"}, 10,
         "bad: ERROR in lattice cell. Stop!!!\nnone: Error: file = none is not found, ABORTING!\n"
         "velkorin: 0 converted, 2 failed\n",
         {}},
    };
    for (const row_& r : rows) {
        SCOPED_TRACE(r.what);
        scratch_dir d;
        put_files(d, {{"gan/POSCAR", gan}, {"si/POSCAR", si}, {"bad/POSCAR", bad_lattice}, {"list", "si/\n"},
                    {"pp/Ga.upf", ""}, {"pp/N.upf", ""}, {"pp/Si.upf", ""}});
        const run_result got = run_velkorin(d.path, r.args, {}, d.file("si/POSCAR"));
        EXPECT_EQ(got.status, r.status);
        EXPECT_EQ(got.out + got.err, r.err);
        for (const char* f : {"gan/STRU", "si/STRU", "STRU"}) {
            const bool want = std::find(r.written.begin(), r.written.end(), f) != r.written.end();
            EXPECT_EQ(d.get(f).has_value(), want) << f;
        }
    }
}

}  // namespace
