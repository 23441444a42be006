// Shared test helpers: scratch directories and whole-process runs of velkorin.
#pragma once
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A fresh directory under the system's temporary directory, removed afterwards.
struct scratch_dir {
    std::string path;
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
    void put(const std::string& name, const std::string& content) const;
    std::optional<std::string> get(const std::string& name) const;
    // The names in the directory (or in its subdirectory sub), sorted, without . and ..
    std::vector<std::string> names(const std::string& sub = "") const;
};

// Writes each file (name relative to d, its directories made) with its bytes.
void put_files(const scratch_dir& d, const std::map<std::string, std::string>& files);

// The bytes of examples/NAME/FILE of the source tree.
std::string example_file(const std::string& name, const std::string& file);

struct run_result {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
    long peak_kib = 0;         // peak resident set size of the child
    double cpu_seconds = 0.0;  // user + system time of the child
};

// Runs the velkorin binary in dir; prefix is a command that wraps it (for example
// setpriv to drop privileges); standard input is read from stdin_path.
run_result run_velkorin(const std::string& dir, const std::vector<std::string>& args = {},
                        const std::vector<std::string>& prefix = {}, const std::string& stdin_path = "/dev/null");

// The same for another program of the build (a test driver).
run_result run_program(const std::string& program, const std::string& dir,
                       const std::vector<std::string>& args = {}, const std::vector<std::string>& prefix = {},
                       const std::string& stdin_path = "/dev/null");

// Starts a program in dir (of any length) without waiting for it, its standard
// streams on the three paths; the process id.
pid_t start_program(const std::string& program, const std::string& dir, const std::vector<std::string>& args,
                    const std::vector<std::string>& prefix, const std::string& stdin_path = "/dev/null",
                    const std::string& stdout_path = "/dev/null", const std::string& stderr_path = "/dev/null");

// A FIFO made at path and opened by a writer that has not written yet, so that a
// reader waits on it until the test writes: the writer's descriptor, or -1.
int fifo_with_writer(const std::string& path);

// SIGINT to a run held on such a FIFO, then the bytes written to it and the
// writer closed: the run's wait status once it ends.
int interrupt_held_run(pid_t pid, int writer, const std::string& bytes);


// A POSCAR of n argon atoms on a grid in a 100 angstrom cube: about 88 n bytes of STRU.
std::string grid_poscar(int n);

// The STRU a run with no arguments writes for the POSCAR; empty when it fails.
std::string stru_of(const std::string& poscar);

// A new file's name (.velkorin-XXXXXX), and the new files in the directory or
// its subdirectory sub.
bool is_new_file(const std::string& name);
std::vector<std::string> new_files_in(const scratch_dir& d, const std::string& sub = "");

// The bytes of a file; empty when it cannot be read.
std::string slurp(const std::string& path);

// The exit status of a wait status, or 128 + the signal that ended the process.
int exit_status(int wait_status);

// The first line of a text, without its line feed.
std::string first_line(const std::string& text);

// Lines of a text.
std::vector<std::string> lines(const std::string& text);


// Standard error of a usage error: the line after "velkorin: ", then the hint.
std::string usage_text(const std::string& line);

// The text compressed as a gzip stream (one member).
std::string gzipped(const std::string& text);

// A prefix that runs the program as an unprivileged user, or empty when the
// tests already run unprivileged. Root ignores permission bits.
std::vector<std::string> unprivileged_prefix();
bool running_as_root();

}  // namespace testing_support
