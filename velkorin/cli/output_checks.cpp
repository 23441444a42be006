// Every file a run reads or writes, by what the system knows it as, sorted so
// that the files that are one file meet.
#include "velkorin/cli/output_checks.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "velkorin/cli/command_texts.hpp"
#include "velkorin/cli/usage_error.hpp"

namespace velkorin {

namespace {

// What a file is to the run, in the order the texts prefer when one file is
// several things: an input before a file read beside it.
enum class role : std::uint8_t { input, potcar, incar, list, output, magmom };

// A regular file by device and inode; a name not there yet by the device and
// inode of its directory and the name, or by the directory's text when that
// is not there either. Anything else (a device, a pipe, a terminal, a file
// that cannot be looked at) holds no data a write could lose: it matches nothing.
struct file_key {
    enum class kind : std::uint8_t { none, file, new_in_dir, new_in_text } k = kind::none;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string_view dir;   // new_in_text
    std::string_view name;  // new_in_dir, new_in_text

    auto tied() const { return std::tie(k, dev, ino, dir, name); }
    bool operator==(const file_key& o) const { return tied() == o.tied(); }
    bool operator<(const file_key& o) const { return tied() < o.tied(); }
};

struct entry {
    file_key key;
    role what;
    std::size_t index;  // the input of an input, an output or a POTCAR
};

file_key of_descriptor(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return {file_key::kind::file, st.st_dev, st.st_ino, {}, {}};
}

// The key of dir + name, dir empty or ending in '/'. The views must outlive
// the key; scratch is reused so that keys cost no allocation each.
file_key of_path(std::string_view dir, std::string_view name, std::string& scratch) {
    scratch.assign(dir).append(name);
    struct stat st;
    if (::stat(scratch.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return {};
        return {file_key::kind::file, st.st_dev, st.st_ino, {}, {}};
    }
    if (errno != ENOENT || name.empty() || name == "." || name == "..") return {};
    scratch.assign(dir.empty() ? std::string_view(".") : dir);
    if (::stat(scratch.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return {file_key::kind::new_in_dir, st.st_dev, st.st_ino, {}, name};
    return {file_key::kind::new_in_text, 0, 0, dir, name};
}

file_key of_path(std::string_view path, std::string& scratch) {
    const std::size_t cut = path.rfind('/') + 1;  // 0 without a '/'
    return of_path(path.substr(0, cut), path.substr(cut), scratch);
}

// The file an output entry stands for: the input's output or its moments file.
const std::string& written(const entry& e, const std::vector<input>& inputs) {
    return e.what == role::magmom ? inputs[e.index].magmom : inputs[e.index].output;
}

std::string_view dir_of(std::string_view path) { return path.substr(0, path.rfind('/') + 1); }

constexpr std::string_view potcar = "POTCAR";

// How texts name a file the run reads beside its inputs.
std::string side_name(const entry& e, const std::vector<input>& inputs, const command_line& c) {
    if (e.what == role::potcar) return std::string(dir_of(inputs[e.index].path)).append(potcar);
    if (e.what == role::incar) return c.stru.species.incar;
    return c.list == "-" ? std::string(texts::standard_input) : c.list;
}

// The first entry of the role among those with the key in the sorted entries.
const entry* find(const std::vector<entry>& sorted, const file_key& key, role what) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), std::pair(key, what), [](const entry& e, const auto& k) {
        return std::tie(e.key, e.what) < std::tie(k.first, k.second);
    });
    return it != sorted.end() && it->key == key && it->what == what ? &*it : nullptr;
}

const entry* first_read(const std::vector<entry>& sorted, const file_key& key) {
    for (role r : {role::input, role::potcar, role::incar, role::list})
        if (const entry* e = find(sorted, key, r)) return e;
    return nullptr;
}

}  // namespace

void check_outputs_not_read(const std::vector<input>& inputs, const command_line& c) {
    std::string scratch;
    std::vector<entry> files;
    files.reserve(inputs.size() * (c.stru.species.potcar ? 3 : 2) + 2);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const input& in = inputs[i];
        files.push_back({in.standard_input ? of_descriptor(0) : of_path(in.path, scratch), role::input, i});
        files.push_back({in.output == "-" ? of_descriptor(1) : of_path(in.output, scratch), role::output, i});
        if (!in.magmom.empty()) files.push_back({of_path(in.magmom, scratch), role::magmom, i});
        if (c.stru.species.potcar && !in.standard_input)
            files.push_back({of_path(dir_of(in.path), potcar, scratch), role::potcar, i});
    }
    if (!c.stru.species.incar.empty()) files.push_back({of_path(c.stru.species.incar, scratch), role::incar, 0});
    if (c.have_list) files.push_back({c.list == "-" ? of_descriptor(0) : of_path(c.list, scratch), role::list, 0});
    std::erase_if(files, [](const entry& e) { return e.key.k == file_key::kind::none; });
    std::sort(files.begin(), files.end(), [](const entry& a, const entry& b) {
        return std::tie(a.key, a.what, a.index) < std::tie(b.key, b.what, b.index);
    });

    // The output that comes first among those that are a file the run reads.
    const entry* output = nullptr;
    const entry* read = nullptr;
    for (const entry& e : files) {
        if (e.what < role::output || (output != nullptr && output->index < e.index)) continue;
        if (const entry* r = first_read(files, e.key)) {
            output = &e;
            read = r;
        }
    }
    // An input's moments file that is its own output (one input: a batch compares its outputs first).
    for (const entry& e : files)
        if (e.what == role::magmom && output == nullptr)
            if (const entry* o = find(files, e.key, role::output); o != nullptr && o->index == e.index)
                usage(filled(texts::magmom_is_output, {written(e, inputs), written(*o, inputs)}));
    if (output != nullptr) {
        const std::string& out = written(*output, inputs);
        if (read->what == role::input) usage(filled(texts::output_is_input, {out, text_name(inputs[read->index])}));
        usage(filled(texts::output_is_side_file, {out, side_name(*read, inputs, c)}));
    }

    if (!c.have_report) return;
    const file_key report = c.report == "-" ? of_descriptor(1) : of_path(c.report, scratch);
    const bool known = report.k != file_key::kind::none;
    if (const entry* in = known ? find(files, report, role::input) : nullptr)
        usage(filled(texts::report_is_input, {c.report, text_name(inputs[in->index])}));
    const entry* out = known ? find(files, report, role::output) : nullptr;
    if (out == nullptr && known) out = find(files, report, role::magmom);
    // Standard output is one whatever it is: a terminal or a pipe too.
    for (std::size_t i = 0; out == nullptr && c.report == "-" && i < inputs.size(); ++i)
        if (inputs[i].output == "-") usage(filled(texts::report_is_output, {c.report, inputs[i].output}));
    if (out != nullptr) usage(filled(texts::report_is_output, {c.report, written(*out, inputs)}));
    if (const entry* side = known ? first_read(files, report) : nullptr)
        usage(filled(texts::report_is_side_file, {c.report, side_name(*side, inputs, c)}));
}

}  // namespace velkorin
