// Resolving INPUT arguments and the --files-from list into inputs and outputs.
#include "velkorin/inputs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>

#include "velkorin/command_texts.hpp"

namespace velkorin {

namespace {

// Leaves by exception, so a caller must close its own descriptor before calling this.
[[noreturn]] void usage(std::string line) { throw usage_error{std::move(line)}; }

// An empty dir adds no slash, which keeps a bare name relative instead of placing it in the root.
// "runs/a" and "runs/a/" both give "runs/a/POSCAR".
std::string joined(std::string_view dir, std::string_view name) {
    std::string p(dir);
    if (!p.empty() && p.back() != '/') p += '/';
    p += name;
    return p;
}

// The whole list, from a file or standard input.
std::string read_list(const std::string& list) {
    const bool from_stdin = list == "-";
    const int fd = from_stdin ? 0 : ::open(list.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) usage(fill(texts::list_unreadable, {list, std::strerror(errno)}));
    std::string bytes;
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, because close may change errno before the message is built.
            const int e = errno;
            if (!from_stdin) ::close(fd);
            usage(fill(texts::list_unreadable, {list, std::strerror(e)}));
        }
        bytes.append(block, static_cast<std::size_t>(n));
    }
    if (!from_stdin) ::close(fd);
    return bytes;
}

// Where one input is read and what it writes beside itself; its directory's
// identity goes into *key for the same-output check.
input place(std::string given, const command_line& c, std::string* key) {
    input in;
    in.given = std::move(given);
    if (in.given == "-") {
        in.standard_input = true;
        in.output = c.have_output ? c.output : "-";
        return in;
    }
    struct stat st;
    // A path that stat refuses counts as a file and is kept as given; no error is raised here.
    const bool directory = ::stat(in.given.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    // The slash stays in the directory part: "runs/a/CONTCAR" gives "runs/a/". Without a slash,
    // npos + 1 wraps to 0 and the part is empty.
    std::string dir = directory ? in.given : in.given.substr(0, in.given.rfind('/') + 1);
    in.path = directory ? joined(in.given, "POSCAR") : in.given;
    in.output = c.have_output ? c.output : joined(dir, c.name);
    if (key == nullptr) return in;
    // The directory as the system resolves it: its device and inode, so "a/",
    // "./a" and a link to a name one directory.
    if (!directory && ::stat(dir.empty() ? "." : dir.c_str(), &st) != 0) {
        *key = "path:" + in.output;
        // The fallback key compares the output's text only. Its "path:" start keeps it apart from
        // the keys below, which begin with a number.
        return in;
    }
    *key = std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + '/' + c.name;
    return in;
}

// Standard input can be consumed once, so "-" may appear once among arguments and list entries
// together, and not at all when the list itself came from it.
void check_standard_input(const std::vector<std::string>& given, const command_line& c) {
    int dashes = 0;
    for (const std::string& g : given) dashes += g == "-";
    if (dashes > 1) usage(std::string(texts::stdin_twice));
    if (dashes > 0 && c.have_list && c.list == "-") usage(std::string(texts::stdin_and_list));
}

}  // namespace

std::string_view text_name(const input& in) { return in.standard_input ? texts::standard_input : in.path; }

std::string_view given_name(const input& in) { return in.given.empty() ? std::string_view(in.path) : in.given; }

// One NUL anywhere makes NUL the separator, and line feeds then stay inside names. Empty entries
// are dropped, so "a\n\nb\n" gives "a" and "b"; a last entry needs no separator.
std::vector<std::string> split_list(std::string_view bytes) {
    const char separator = bytes.find('\0') != std::string_view::npos ? '\0' : '\n';
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find(separator, start);
        if (end == std::string_view::npos) end = bytes.size();
        if (end > start) entries.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

std::vector<input> resolve_inputs(const command_line& c) {
    std::vector<input> inputs;
    // Only this default leaves given empty, which given_name answers with the path. A list without
    // entries does not come here and yields no inputs.
    if (c.inputs.empty() && !c.have_list) {
        input in;
        in.path = "POSCAR";
        in.output = c.have_output ? c.output : c.name;
        inputs.push_back(std::move(in));
        return inputs;
    }
    std::vector<std::string> given = c.inputs;
    if (c.have_list) {
        std::vector<std::string> listed = split_list(read_list(c.list));
        given.insert(given.end(), std::make_move_iterator(listed.begin()), std::make_move_iterator(listed.end()));
    }
    check_standard_input(given, c);
    if (c.have_output && given.size() > 1) usage(fill(texts::output_with_several, {std::to_string(given.size())}));
    // Clashes need at least two inputs. Several inputs with a set output were refused just above,
    // so c.name is the file name in each compared key.
    const bool compare = given.size() > 1 && !c.check;
    std::unordered_map<std::string, std::size_t> writers;
    inputs.reserve(given.size());
    std::string key;
    for (std::string& g : given) {
        inputs.push_back(place(std::move(g), c, compare ? &key : nullptr));
        const input& in = inputs.back();
        // For standard input, place returns before setting key, which still holds an earlier
        // input's value; entering it would report a false clash.
        if (!compare || in.standard_input) continue;
        // emplace keeps the first entry for a key, so the message names the earlier input, found
        // by its index, and then the current one.
        const auto [it, fresh] = writers.emplace(key, inputs.size() - 1);
        if (!fresh) usage(fill(texts::same_output, {inputs[it->second].given, in.given, in.output}));
    }
    return inputs;
}

}  // namespace velkorin
