// Whole-process tests of paths longer than the system's path limit when they
// are recorded whole: a deep working directory, and a long relative input under it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support.hpp"

using namespace testing_support;

namespace {

const std::string gan = example("gan", "POSCAR");
const std::string gan_stru = example("gan", "STRU");

// Directories d/c/c/... of `levels` components of 200 characters, made one at
// a time (the whole path is too long for mkdir); the deepest one's descriptor.
int make_deep(const std::string& base, int levels) {
    int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
    const std::string c(200, 'c');
    for (int i = 0; i < levels && fd >= 0; ++i) {
        ::mkdirat(fd, c.c_str(), 0777);
        const int next = ::openat(fd, c.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    return fd;
}

std::string deep_path(const std::string& base, int levels) {
    std::string p = base;
    for (int i = 0; i < levels; ++i) p += "/" + std::string(200, 'c');
    return p;
}

void put_at(int dir, const std::string& name, const std::string& bytes) {
    const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

std::string get_at(int dir, const std::string& name) {
    const int fd = ::openat(dir, name.c_str(), O_RDONLY);
    if (fd < 0) return "<none>";
    std::string s;
    char b[4096];
    for (ssize_t k; (k = ::read(fd, b, sizeof b)) > 0;) s.append(b, static_cast<std::size_t>(k));
    ::close(fd);
    return s;
}

// The removal of the scratch tree walks whole paths: the deep part goes first.
struct deep_tree {
    scratch_dir d;
    ~deep_tree() { run_program("rm", d.path, {"-rf", std::string(200, 'c')}); }
};

TEST(LongPaths, DeepWorkingDirectoryAndLongRelativeInput) {
    constexpr int levels = 25;  // about 5000 characters
    struct long_case {
        const char* what;
        int cwd_levels;         // where the program runs
        bool poscar_directory;  // POSCAR is a directory there
        std::vector<std::string> args;
        int status;
        std::vector<std::string> err;  // the first lines of standard error
    } cases[] = {
        {"no INPUT in a working directory of 5000 characters", levels, false, {}, 0, {}},
        {"its POSCAR a directory: the diagnostic names the whole path", levels, true, {}, 30,
         {"forrtl: Is a directory", "forrtl: severe (30): open failure, unit 2, file " + std::string("%s") + "/POSCAR"}},
        {"an INPUT of 2000 characters under a working directory of 3000", 15, false,
         {deep_path("", levels - 15).substr(1)}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        deep_tree t;
        const int deepest = make_deep(t.d.path, levels);
        ASSERT_GE(deepest, 0);
        if (c.poscar_directory) {
            ASSERT_EQ(::mkdirat(deepest, "POSCAR", 0777), 0);
        } else {
            put_at(deepest, "POSCAR", gan);
        }
        const run_result r = run_velkorin(deep_path(t.d.path, c.cwd_levels), c.args);
        EXPECT_EQ(r.status, c.status) << r.err.substr(0, 200);
        EXPECT_EQ(r.out, "");
        const auto l = lines(r.err);
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        }
        ASSERT_GE(l.size(), c.err.size());
        for (std::size_t i = 0; i < c.err.size(); ++i) {
            std::string want = c.err[i];
            if (auto at = want.find("%s"); at != std::string::npos) want.replace(at, 2, deep_path(t.d.path, levels));
            EXPECT_EQ(l[i], want);
        }
        EXPECT_EQ(get_at(deepest, "STRU"), c.status == 0 ? gan_stru : "<none>");
        ::close(deepest);
    }
}

}  // namespace
