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
#include <tuple>

#include "velkorin/cli/command_texts.hpp"
#include "velkorin/cli/output_checks.hpp"
#include "velkorin/cli/usage_error.hpp"
#include "velkorin/input/input_kind.hpp"
#include "velkorin/input/input_list.hpp"

namespace velkorin {

namespace {

std::string joined(std::string_view dir, std::string_view name) {
    std::string p(dir);
    if (!p.empty() && p.back() != '/') p += '/';
    p += name;
    return p;
}

// The file name a STRU input's POSCAR gets: the input's own with .vasp after it.
std::string poscar_name(const input& in) {
    const std::string_view path = in.standard_input ? std::string_view("STRU") : std::string_view(in.path);
    return std::string(path.substr(path.rfind('/') + 1)).append(".vasp");
}

// -o FILE, or FILE/NAME when FILE is a directory (NAME.vasp for a STRU input
// named NAME).
std::string output_of(const command_line& c, const input& in) {
    struct stat st;
    if (c.output == "-" || ::stat(c.output.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return c.output;
    return joined(c.output, in.stru ? poscar_name(in) : c.name);
}

// The file written beside the input: --name, else STRU, or INPUT.vasp for a STRU input.
std::string output_beside(const command_line& c, const input& in, std::string_view dir) {
    if (in.stru && !c.have_name) return in.path + ".vasp";
    return joined(dir, c.name);
}

// --magmom-out of a STRU input: FILE itself for one input, beside its output with several.
std::string magmom_of(const command_line& c, const input& in, bool several) {
    if (!in.stru || !c.have_magmom_out) return {};
    if (!several || in.output == "-") return c.magmom_out;
    return joined(std::string_view(in.output).substr(0, in.output.rfind('/') + 1), c.magmom_out);
}

// The directory an output is written in, as the system resolves it: its device
// and inode, so "a/", "./a" and a link to a name one directory. A directory
// that cannot be found is known by the output's text instead (known false).
struct output_dir {
    dev_t dev = 0;
    ino_t ino = 0;
    bool known = false;
    std::size_t index = 0;
    bool magmom = false;    // the input's --magmom-out file, not its output
    std::string_view name;  // the file's name in the directory
};

// The file an entry stands for.
const std::string& file_of(const output_dir& d, const std::vector<input>& inputs) {
    return d.magmom ? inputs[d.index].magmom : inputs[d.index].output;
}

// Where one input is read and what it writes beside itself. Nothing here
// allocates beyond what the input keeps: the parent of a batch forks with its
// heap as it is, and freed chunks there cost every child copied pages.
input place(std::string given, const command_line& c, bool several, output_dir* where) {
    input in;
    in.given = std::move(given);
    if (in.given == "-") {
        in.standard_input = true;
        in.stru = c.from == input_format::stru || (c.from == input_format::detect && standard_input_reads_as_stru());
        in.output = c.have_output ? output_of(c, in) : "-";
        in.magmom = magmom_of(c, in, several);
        return in;
    }
    struct stat st;
    const bool directory = ::stat(in.given.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    const std::string_view dir =
        directory ? std::string_view(in.given) : std::string_view(in.given).substr(0, in.given.rfind('/') + 1);
    // A directory holds the file --from names; a file's first lines say, unless --from does.
    in.path = directory ? joined(in.given, c.from == input_format::stru ? "STRU" : "POSCAR") : in.given;
    in.stru = c.from == input_format::stru || (c.from == input_format::detect && !directory && file_reads_as_stru(in.path));
    in.output = c.have_output ? output_of(c, in) : output_beside(c, in, dir);
    in.magmom = magmom_of(c, in, several);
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

std::string_view name_in_dir(std::string_view path) { return path.substr(path.rfind('/') + 1); }

// The directory of the working directory's files, as the system knows it.
output_dir dir_of_file(const char* dir, std::size_t index) {
    output_dir d;
    d.index = index;
    struct stat st;
    if (::stat(dir, &st) == 0) {
        d.dev = st.st_dev;
        d.ino = st.st_ino;
        d.known = true;
    }
    return d;
}

// The first two inputs that write one file, or false.
bool clash(std::vector<output_dir>& dirs, const std::vector<input>& inputs, output_dir& first, output_dir& second) {
    const auto key = [&](const output_dir& d) {
        return d.known ? std::tuple(true, d.dev, d.ino, d.name) : std::tuple(false, dev_t{0}, ino_t{0}, std::string_view(file_of(d, inputs)));
    };
    const auto before = [&](const output_dir& a, const output_dir& b) {
        const auto ka = key(a), kb = key(b);
        if (ka != kb) return ka < kb;
        return a.index < b.index;
    };
    std::sort(dirs.begin(), dirs.end(), before);
    bool found = false;
    for (std::size_t k = 1; k < dirs.size(); ++k) {
        const output_dir& a = dirs[k - 1];
        const output_dir& b = dirs[k];
        // The clash named is the one whose second input comes first on the command line.
        if (key(a) == key(b) && a.index != b.index && (!found || b.index < second.index)) {
            first = a;
            second = b;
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
        // --from stru: ./STRU to ./STRU.vasp; else ./POSCAR, not looked at.
        in.stru = c.from == input_format::stru;
        in.path = in.stru ? "STRU" : "POSCAR";
        in.output = c.have_output ? output_of(c, in) : output_beside(c, in, "");
        in.magmom = magmom_of(c, in, false);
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
    const bool several = given.size() > 1;
    if (several && c.have_magmom_out && c.magmom_out.find('/') != std::string::npos)
        usage(filled(texts::bad_magmom_out, {c.magmom_out}));
    const bool compare = several && !c.check;
    std::vector<output_dir> dirs;
    inputs.reserve(given.size());
    for (std::string& g : given) {
        output_dir where;
        inputs.push_back(place(std::move(g), c, several, compare ? &where : nullptr));
        if (!compare) continue;
        const input& in = inputs.back();
        where.index = inputs.size() - 1;
        if (!in.standard_input) {
            where.name = name_in_dir(in.output);
            dirs.push_back(where);
        }
        // The moments file lies beside the output, in the same directory.
        if (!in.magmom.empty()) {
            output_dir m = in.standard_input ? dir_of_file(".", where.index) : where;
            m.magmom = true;
            m.name = name_in_dir(in.magmom);
            dirs.push_back(m);
        }
    }
    output_dir first, second;
    if (compare && clash(dirs, inputs, first, second))
        usage(filled(texts::same_output, {inputs[first.index].given, inputs[second.index].given, file_of(second, inputs)}));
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
