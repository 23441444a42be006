// Reading the --files-from list in blocks, checking its entries as they arrive.
#include "velkorin/input/input_list.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "velkorin/cli/command_texts.hpp"
#include "velkorin/cli/usage_error.hpp"

namespace velkorin {

namespace {

[[noreturn]] void fault(list_fault f, const std::string& list) {
    if (f == list_fault::empty_name) usage(filled(texts::list_empty_name, {list}));
    usage(filled(texts::list_long_name, {list, longest_list_entry}));
}

// The faults the bytes read so far already show, whatever the rest holds: an
// empty or long NUL-separated entry, or a run without NUL or line feed too long
// for an entry of either kind (a CR may still be dropped from a line).
struct early_check {
    bool nul = false;
    std::size_t entry_start = 0;    // after the last NUL
    std::size_t segment_start = 0;  // after the last NUL or line feed
    std::size_t checked = 0;

    list_fault over(std::string_view bytes) {
        for (std::size_t i = checked; i < bytes.size(); ++i) {
            if (bytes[i] == '\n') segment_start = i + 1;
            if (bytes[i] != '\0') continue;
            if (i == entry_start) return list_fault::empty_name;
            if (i - entry_start > longest_list_entry) return list_fault::long_name;
            nul = true;
            entry_start = segment_start = i + 1;
        }
        checked = bytes.size();
        if (nul && bytes.size() - entry_start > longest_list_entry) return list_fault::long_name;
        if (bytes.size() - segment_start > longest_list_entry + 1) return list_fault::long_name;
        return list_fault::none;
    }
};

list_fault add_entry(std::string_view entry, std::vector<std::string>& entries) {
    if (entry.size() > longest_list_entry) return list_fault::long_name;
    entries.emplace_back(entry);
    return list_fault::none;
}

}  // namespace

list_fault split_list(std::string_view bytes, std::vector<std::string>& entries) {
    const bool nul = bytes.find('\0') != std::string_view::npos;
    const char separator = nul ? '\0' : '\n';
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find(separator, start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view entry = bytes.substr(start, end - start);
        start = end + 1;
        if (!nul && end < bytes.size() && entry.ends_with('\r')) entry.remove_suffix(1);
        if (entry.empty() && nul) return list_fault::empty_name;
        if (entry.empty()) continue;
        if (const list_fault f = add_entry(entry, entries); f != list_fault::none) return f;
    }
    return list_fault::none;
}

std::vector<std::string> read_list(const std::string& list) {
    const bool from_stdin = list == "-";
    const int fd = from_stdin ? 0 : ::open(list.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) usage(filled(texts::list_unreadable, {list, std::strerror(errno)}));
    // Closed on every way out, the usage errors raised here included.
    struct closer {
        int fd;
        ~closer() {
            if (fd != 0) ::close(fd);
        }
    } const guard{fd};
    constexpr std::size_t block = 65536;
    std::string bytes;
    early_check early;
    std::vector<std::string> entries;
    try {
        for (;;) {
            const std::size_t had = bytes.size();
            bytes.resize(had + block);
            const ssize_t n = ::read(fd, bytes.data() + had, block);
            const int error = n < 0 ? errno : 0;
            bytes.resize(had + static_cast<std::size_t>(n > 0 ? n : 0));
            if (error == EINTR) continue;
            if (error != 0) usage(filled(texts::list_unreadable, {list, std::strerror(error)}));
            if (n == 0) break;
            if (const list_fault f = early.over(bytes); f != list_fault::none) fault(f, list);
        }
        if (const list_fault f = split_list(bytes, entries); f != list_fault::none) fault(f, list);
    } catch (const std::bad_alloc&) {
        usage(filled(texts::out_of_memory_reading, {list}));
    }
    return entries;
}

}  // namespace velkorin
