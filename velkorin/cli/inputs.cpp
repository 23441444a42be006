// Resolving INPUT arguments and the --files-from list into inputs and outputs.
#include "velkorin/cli/inputs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "velkorin/cli/command_texts.hpp"
#include "velkorin/cli/output_checks.hpp"
#include "velkorin/cli/usage_error.hpp"
#include "velkorin/input/input_list.hpp"

namespace velkorin {

namespace {

std::string joined(std::string_view dir, std::string_view name) {
    std::string p(dir);
    if (!p.empty() && p.back() != '/') p += '/';
    p += name;
    return p;
}

// -o FILE, or FILE/NAME when FILE is a directory.
std::string output_of(const command_line& c) {
    struct stat st;
    if (c.output == "-" || ::stat(c.output.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return c.output;
    return joined(c.output, c.name);
}

// The directory an output is written in, as the system resolves it: its device
// and inode, so "a/", "./a" and a link to a name one directory. A directory
// that cannot be found is known by the output's text instead (known false).
struct output_dir {
    dev_t dev = 0;
    ino_t ino = 0;
    bool known = false;
    std::size_t index = 0;
};

// Where one input is read and what it writes beside itself. Nothing here
// allocates beyond what the input keeps: the parent of a batch forks with its
// heap as it is, and freed chunks there cost every child copied pages.
input place(std::string given, const command_line& c, output_dir* where) {
    input in;
    in.given = std::move(given);
    if (in.given == "-") {
        in.standard_input = true;
        in.output = c.have_output ? output_of(c) : "-";
        return in;
    }
    struct stat st;
    const bool directory = ::stat(in.given.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    const std::string_view dir =
        directory ? std::string_view(in.given) : std::string_view(in.given).substr(0, in.given.rfind('/') + 1);
    in.path = directory ? joined(in.given, "POSCAR") : in.given;
    in.output = c.have_output ? output_of(c) : joined(dir, c.name);
    if (where == nullptr) return in;
    if (!directory) {
        // The output's text up to its name, which ends in '/' unless empty.
        char parent[4097] = ".";
        if (dir.size() >= sizeof parent) return in;
        if (!dir.empty()) *std::copy(dir.begin(), dir.end(), parent) = '\0';
        if (::stat(parent, &st) != 0) return in;
    }
    where->dev = st.st_dev;
    where->ino = st.st_ino;
    where->known = true;
    return in;
}

// The first two inputs that write one file, or false.
bool clash(std::vector<output_dir>& dirs, const std::vector<input>& inputs, std::size_t& first, std::size_t& second) {
    const auto before = [&](const output_dir& a, const output_dir& b) {
        if (a.known != b.known) return a.known;
        if (a.known && (a.dev != b.dev || a.ino != b.ino)) return a.dev != b.dev ? a.dev < b.dev : a.ino < b.ino;
        if (!a.known && inputs[a.index].output != inputs[b.index].output)
            return inputs[a.index].output < inputs[b.index].output;
        return a.index < b.index;
    };
    std::sort(dirs.begin(), dirs.end(), before);
    bool found = false;
    for (std::size_t k = 1; k < dirs.size(); ++k) {
        const output_dir& a = dirs[k - 1];
        const output_dir& b = dirs[k];
        const bool same = a.known == b.known && (a.known ? a.dev == b.dev && a.ino == b.ino
                                                         : inputs[a.index].output == inputs[b.index].output);
        // The clash named is the one whose second input comes first on the command line.
        if (same && (!found || b.index < second)) {
            first = a.index;
            second = b.index;
            found = true;
        }
    }
    return found;
}

void check_standard_input(const std::vector<std::string>& given, const command_line& c) {
    int dashes = 0;
    for (const std::string& g : given) dashes += g == "-";
    if (dashes > 1) usage(std::string(texts::stdin_twice));
    if (dashes > 0 && c.have_list && c.list == "-") usage(std::string(texts::stdin_and_list));
}

}  // namespace

bool names_inputs(const command_line& c) { return !c.inputs.empty() || c.have_list; }

namespace {

std::vector<input> placed_inputs(const command_line& c) {
    std::vector<input> inputs;
    if (c.inputs.empty() && !c.have_list) {
        input in;
        in.path = "POSCAR";
        in.output = c.have_output ? output_of(c) : c.name;
        inputs.push_back(std::move(in));
        return inputs;
    }
    std::vector<std::string> given = c.inputs;
    if (c.have_list) {
        std::vector<std::string> listed = read_list(c.list);
        given.insert(given.end(), std::make_move_iterator(listed.begin()), std::make_move_iterator(listed.end()));
    }
    check_standard_input(given, c);
    if (c.have_output && given.size() > 1) usage(filled(texts::output_with_several, {std::to_string(given.size())}));
    const bool compare = given.size() > 1 && !c.check;
    std::vector<output_dir> dirs;
    inputs.reserve(given.size());
    for (std::string& g : given) {
        output_dir where;
        inputs.push_back(place(std::move(g), c, compare ? &where : nullptr));
        if (!compare || inputs.back().standard_input) continue;
        where.index = inputs.size() - 1;
        dirs.push_back(where);
    }
    std::size_t first = 0, second = 0;
    if (compare && clash(dirs, inputs, first, second))
        usage(filled(texts::same_output, {inputs[first].given, inputs[second].given, inputs[second].output}));
    return inputs;
}

}  // namespace

std::vector<input> resolve_inputs(const command_line& c) {
    try {
        std::vector<input> inputs = placed_inputs(c);
        check_outputs_not_read(inputs, c);
        return inputs;
    } catch (const std::bad_alloc&) {
        // Only a list can hold more inputs than memory.
        if (!c.have_list) throw;
        usage(filled(texts::out_of_memory_reading, {c.list}));
    }
}

}  // namespace velkorin
