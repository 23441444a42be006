// Side files read in blocks: a line is a view into the block, or gathered
// when it crosses blocks, up to its bound.
#include "velkorin/input/side_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace velkorin {

namespace {

constexpr std::size_t block_size = 65536;

}  // namespace

side_file::~side_file() {
    if (fd_ >= 0) ::close(fd_);
}

int side_file::open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) return errno;
    struct stat st;
    if (::fstat(fd_, &st) != 0) return errno;
    // This return and the one above leave the descriptor in fd_, where the destructor closes it.
    // The block is allocated only past this test, so next_line needs an open that returned 0.
    if (!S_ISREG(st.st_mode)) return not_regular;
    block_ = std::make_unique<char[]>(block_size);
    return 0;
}

// Overwrites the block, so it runs only once every byte of it is consumed. The end and a failed
// read both give false; error_ tells them apart.
bool side_file::fill() {
    for (;;) {
        const ssize_t n = ::read(fd_, block_.get(), block_size);
        if (n >= 0) {
            start_ = 0;
            end_ = static_cast<std::size_t>(n);
            return n > 0;
        }
        if (errno != EINTR) {
            error_ = errno;
            return false;
        }
    }
}

bool side_file::next_line(std::string_view& line) {
    long_line_.clear();
    bool gathering = false;
    for (;;) {
        if (start_ == end_ && !fill()) {
            line = long_line_;
            // A gathered tail counts as the last line only if the file really ended; after a
            // failed read the partial line is refused.
            return gathering && error_ == 0;
        }
        const char* from = block_.get() + start_;
        const auto* nl = static_cast<const char*>(std::memchr(from, '\n', end_ - start_));
        const std::size_t n = nl != nullptr ? static_cast<std::size_t>(nl - from) : end_ - start_;
        // Checked before appending, so the gathered text never outgrows the bound. The line feed
        // is not counted.
        if (long_line_.size() + n > longest_side_line) throw std::bad_alloc();
        // Steps over the line feed too: for "ab\ncd", n is 2 and start_ moves by 3.
        start_ += n + (nl != nullptr);
        if (nl != nullptr && !gathering) {
            line = std::string_view(from, n);
            return true;
        }
        long_line_.append(from, n);
        gathering = true;
        if (nl != nullptr) {
            line = long_line_;
            return true;
        }
    }
}

}  // namespace velkorin
