/*
 * Gives the tests temporary directories, runs of programs as child processes, and small builders
 * and splitters of text. A run goes through one fork-and-exec function, which a test can call
 * directly to act on the live process, or through a blocking wrapper that waits and gathers
 * status, resource use and both output streams. Captured output goes to files in a scratch
 * directory of the wrapper's own, so it never appears among the files of the directory under test.
 * Failures in the child before the program starts show up only as exit status 127.
 */
#include "support.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "velkorin/cli/command_texts.hpp"
#include "velkorin/conversion/fpmode.hpp"

namespace testing_support {

namespace {

// Tests run under the same floating-point mode as the program.
struct fp_mode_environment : ::testing::Environment {
    void SetUp() override { velkorin::set_floating_point_mode(); }
};
// Registered during static initialization, so SetUp runs before the first test; googletest owns
// the object and deletes it.
[[maybe_unused]] auto* const fp_env = ::testing::AddGlobalTestEnvironment(new fp_mode_environment);


// chdir, one component at a time for a path longer than the system takes whole.
bool change_directory(const std::string& dir) {
    if (::chdir(dir.c_str()) == 0) return true;
    // An empty path fails with ENOENT and returns here, so dir.front() below always has a
    // character to read.
    if (errno != ENAMETOOLONG) return false;
    std::size_t start = 0;
    if (dir.front() == '/') {
        if (::chdir("/") != 0) return false;
        start = 1;
    }
    while (start < dir.size()) {
        std::size_t end = dir.find('/', start);
        if (end == std::string::npos) end = dir.size();
        // Empty components are skipped: "/a//b" enters "/", "a", then "b". A failure part way
        // leaves the process in an intermediate directory, which is harmless only because the
        // caller is a forked child that then exits.
        if (end > start && ::chdir(dir.substr(start, end - start).c_str()) != 0) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int exit_status(int wait_status) {
    // A process ended by SIGTERM (15) gives 143, the number a shell would report.
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

scratch_dir::scratch_dir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velkorin-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer; the result points into
    // tmpl and is copied into path before tmpl goes away.
    char* p = ::mkdtemp(tmpl.data());
    if (p == nullptr) throw std::runtime_error("mkdtemp failed");
    path = p;
    ::chmod(path.c_str(), 0777);  // an unprivileged child may need to write here
}

scratch_dir::~scratch_dir() {
    std::error_code ec;
    // Undo permission changes a test made so the tree can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // A directory gets its permissions back when visited, before the iterator descends into it
        // on the next increment. Symbolic links are left out because chmod follows them and could
        // change a directory outside the tree.
        if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0777);
    }
    ::chmod(path.c_str(), 0777);
    std::filesystem::remove_all(path, ec);
}

void scratch_dir::put(const std::string& name, const std::string& content) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out << content;
}

std::optional<std::string> scratch_dir::get(const std::string& name) const {
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link counts as present and yields an
    // empty string, while a missing name yields nullopt.
    if (::lstat(file(name).c_str(), &st) != 0) return std::nullopt;
    return slurp(file(name));
}

void put_files(const scratch_dir& d, const std::map<std::string, std::string>& files) {
    for (const auto& [name, content] : files) {
        if (const auto slash = name.rfind('/'); slash != std::string::npos)
            std::filesystem::create_directories(d.file(name.substr(0, slash)));
        d.put(name, content);
    }
}

std::string example_file(const std::string& name, const std::string& file) {
    return slurp(std::string(VELKORIN_SOURCE_DIR) + "/examples/" + name + "/" + file);
}

std::vector<std::string> scratch_dir::names(const std::string& sub) const {
    std::vector<std::string> v;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(sub.empty() ? path : file(sub), ec))
        v.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so sorting is what lets tests compare whole lists.
    std::sort(v.begin(), v.end());
    return v;
}

run_result run_velkorin(const std::string& dir, const std::vector<std::string>& args,
                        const std::vector<std::string>& prefix, const std::string& stdin_path) {
    return run_program(VELKORIN_BIN, dir, args, prefix, stdin_path);
}

pid_t start_program(const std::string& program, const std::string& dir, const std::vector<std::string>& args,
                    const std::vector<std::string>& prefix, const std::string& stdin_path,
                    const std::string& stdout_path, const std::string& stderr_path) {
    std::vector<std::string> argv = prefix;
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = ::fork();
    if (pid == 0) {
        // The three files are opened before the directory change, so relative stream paths refer
        // to the caller's directory, not to dir.
        int o = ::open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int e = ::open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int n = ::open(stdin_path.c_str(), O_RDONLY);
        // _exit skips the exit handlers and stream flushing inherited from the test process, which
        // would otherwise run a second time in the child.
        if (o < 0 || e < 0 || n < 0 || !change_directory(dir)) ::_exit(127);
        ::dup2(n, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        // These pointers refer to the strings in argv, which must stay unchanged until execvp; the
        // null pointer ends the list. With a prefix, cargv[0] is the wrapping command, looked up
        // in PATH.
        std::vector<char*> cargv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        ::execvp(cargv[0], cargv.data());
        ::_exit(127);
    }
    return pid;
}

run_result run_program(const std::string& program, const std::string& dir, const std::vector<std::string>& args,
                       const std::vector<std::string>& prefix, const std::string& stdin_path) {
    scratch_dir io;
    std::string out_path = io.file("stdout"), err_path = io.file("stderr");
    const pid_t pid = start_program(program, dir, args, prefix, stdin_path, out_path, err_path);
    int wstatus = 0;
    rusage ru{};
    ::wait4(pid, &wstatus, 0, &ru);
    run_result r;
    r.status = exit_status(wstatus);
    r.peak_kib = ru.ru_maxrss;
    r.cpu_seconds = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                    static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    // Both files must be read before io goes out of scope and removes them.
    r.out = slurp(out_path);
    r.err = slurp(err_path);
    return r;
}

std::string usage_text(const std::string& line) {
    return std::string(velkorin::texts::usage_prefix) + line + "\n" + std::string(velkorin::texts::usage_hint) + "\n";
}

int fifo_with_writer(const std::string& path) {
    if (::mkfifo(path.c_str(), 0666) != 0) return -1;
    // On Linux, opening a FIFO for both reading and writing returns at once, whereas a write-only
    // open would block until a reader came.
    return ::open(path.c_str(), O_RDWR);
}

int interrupt_held_run(pid_t pid, int writer, const std::string& bytes) {
    ::kill(pid, SIGINT);
    // The input must arrive after the signal has been handled, or the run could finish
    // uninterrupted; this fixed pause allows time for that but does not check it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool written = ::write(writer, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // EXPECT rather than ASSERT, so that after a short write the writer is still closed and the
    // child still waited for.
    EXPECT_TRUE(written);
    ::close(writer);
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    return ws;
}

std::string grid_poscar(int n) {
    std::string p = "grid\n1.0\n100 0 0\n0 100 0\n0 0 100\nAr\n" + std::to_string(n) + "\nDirect\n";
    // The index is split into base-100 digits, each offset by 100 to keep three decimals: i =
    // 12345 gives 0.145 0.123 0.101. Positions stay distinct up to nine million atoms.
    for (int i = 0; i < n; ++i)
        p += "0." + std::to_string(100 + i % 100) + " 0." + std::to_string(100 + i / 100 % 100) + " 0." +
             std::to_string(100 + i / 10000) + "\n";
    return p;
}

std::string stru_of(const std::string& poscar) {
    scratch_dir d;
    d.put("POSCAR", poscar);
    if (run_velkorin(d.path).status != 0) return "";
    return d.get("STRU").value_or("");
}

bool is_new_file(const std::string& name) { return name.rfind(".velkorin-", 0) == 0; }

std::vector<std::string> new_files_in(const scratch_dir& d, const std::string& sub) {
    std::vector<std::string> v;
    for (const std::string& n : d.names(sub))
        if (is_new_file(n)) v.push_back(n);
    return v;
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// A final line feed adds no empty line, but empty lines inside are kept: "a\n\nb\n" gives "a", ""
// and "b".
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> v;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        v.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return v;
}

std::string gzipped(const std::string& text) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the settings above, so it is asked for after initialization; with that
    // much room one Z_FINISH call can complete the stream.
    std::string out(deflateBound(&z, text.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

bool running_as_root() { return ::geteuid() == 0; }

std::vector<std::string> unprivileged_prefix() {
    if (!running_as_root()) return {};
    // The closing "--" ends setpriv's own options, so the program and its arguments appended after
    // it are not parsed as such.
    return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
}

}  // namespace testing_support
