// Resolving the species options against one input, step by step: labels, then
// pseudopotential files, orbital files, masses and moments.
#include "velkorin/species/species_data.hpp"

#include <algorithm>
#include <cstring>

#include "mod_poscar/labels.hpp"
#include "crystal/elements.hpp"
#include "velkorin/input/side_file.hpp"
#include "velkorin/species/potcar_labels.hpp"
#include "velkorin/species/refusals.hpp"
#include "velkorin/species/species_files.hpp"

namespace velkorin {

namespace {

using label = std::array<char, 2>;

// The view points into the label's own two bytes, so the label must outlive it. {'S', ' '} gives
// "S" and {'S', 'i'} gives "Si".
std::string_view text_of(const label& l) { return {l.data(), l[1] == ' ' ? 1u : 2u}; }

// Pads a single character with a blank, as text_of expects. The text must not be empty, and
// characters past the second are dropped.
label label_of(std::string_view s) { return {s[0], s.size() > 1 ? s[1] : ' '}; }

// The match is exact and case counts: "si" does not name Si.
bool names_a_species(std::string_view given, std::span<const label> labels) {
    return std::any_of(labels.begin(), labels.end(), [&](const label& l) { return text_of(l) == given; });
}

// The first entry wins when a label is given twice. The pointer leads into the given list; null
// means the species has no entry of its own.
const labelled_value* given_for(const std::vector<labelled_value>& given, const label& l) {
    auto it = std::find_if(given.begin(), given.end(), [&](const labelled_value& g) { return g.label == text_of(l); });
    return it == given.end() ? nullptr : &*it;
}

// A LABEL foreign to this input does not count: with only --mass Fe=55.8, an input of Si alone
// gets no masses at all instead of a refusal for Si.
bool asked_for(const std::vector<labelled_value>& given, bool for_all, std::span<const label> labels) {
    return for_all || std::any_of(given.begin(), given.end(),
                                  [&](const labelled_value& g) { return names_a_species(g.label, labels); });
}

std::vector<label> potcar_labels(const species_input& in) {
    if (!in.potcar) textio::refuse(refusals::no_potcar_beside, in.input_name);
    side_file file;
    if (int error = file.open(*in.potcar); error != 0)
        textio::refuse(refusals::potcar_unreadable, *in.potcar,
                       error == side_file::not_regular ? refusals::not_regular : std::strerror(error));
    potcar_titles titles;
    for (std::string_view line; file.next_line(line);) titles.add_line(line);
    // The loop also stops on a failed read, and the titles gathered so far would then pass for a
    // shorter POTCAR.
    if (file.error() != 0) textio::refuse(refusals::potcar_unreadable, *in.potcar, std::strerror(file.error()));
    const std::vector<std::string>& names = titles.names;
    std::vector<label> labels;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The name cut at its first non-letter is an element symbol exactly
        // when it begins with one that no letter follows.
        std::size_t len = 0;
        // For `Fe_pv` len becomes 2 and the label is Fe.
        if (!mod_poscar::element_prefix(names[i], len))
            textio::refuse(refusals::potcar_no_element, *in.potcar, i + 1, names[i]);
        labels.push_back(label_of(names[i].substr(0, len)));
    }
    // Labels go to species by position, so the counts must agree.
    if (labels.size() != in.labels.size())
        textio::refuse(refusals::potcar_count, *in.potcar, labels.size(), in.input_name, in.labels.size());
    return labels;
}

// --elements wins over everything. The POTCAR is consulted, and can be refused, only when the
// input has no names line of its own; otherwise the reader's labels stand.
std::vector<label> species_labels(const species_options& o, const species_input& in) {
    if (!o.elements.empty()) {
        if (o.elements.size() != in.labels.size())
            textio::refuse(refusals::elements_count, refusals::counted(o.elements.size(), refusals::labels),
                           in.labels.size());
        std::vector<label> labels;
        for (const std::string& e : o.elements) labels.push_back(label_of(e));
        return labels;
    }
    if (o.potcar && !in.names_line) return potcar_labels(in);
    return {in.labels.begin(), in.labels.end()};
}

// Lets species_files serve both kinds of file with their own texts. The members are references, so
// they must be bound to constants that last, as the two below are.
struct file_refusals {
    const textio::refusal_text &none_in_dir, &several_in_dir, &none;
};
constexpr file_refusals pp_refusals{refusals::no_pp_in_dir, refusals::pp_files_in_dir, refusals::no_pp};
constexpr file_refusals orb_refusals{refusals::no_orb_in_dir, refusals::orb_files_in_dir, refusals::no_orb};

// One file per species: its LABEL=FILE, else the one file of the directory
// that belongs to it.
std::vector<std::string> species_files(const std::vector<labelled_value>& given, const std::optional<species_dir>& dir,
                                       std::span<const label> labels, const file_refusals& r) {
    std::vector<std::string> files;
    // An empty list means this kind of data is not written; past this point every species must get
    // a file.
    if (!asked_for(given, dir.has_value(), labels)) return files;
    for (const label& l : labels) {
        if (const labelled_value* g = given_for(given, l)) {
            files.push_back(g->value);
            continue;
        }
        // Reached when LABEL=FILE covers only some species: --pp Si=a.upf alone, for an input of
        // Si and O, is refused at O.
        if (!dir) textio::refuse(r.none, text_of(l));
        const std::vector<std::string_view> found = files_of_species(*dir, text_of(l));
        if (found.empty()) textio::refuse(r.none_in_dir, text_of(l), dir->path);
        // No choice is made between candidates: Fe.upf and Fe_pv.upf both belong to Fe, so the
        // refusal lists them, and --pp Fe=FILE settles it because given entries are looked up
        // first.
        if (found.size() > 1) {
            std::string names;
            for (std::string_view f : found) names.append(names.empty() ? "" : " ").append(f);
            textio::refuse(r.several_in_dir, found.size(), text_of(l), dir->path, names);
        }
        files.emplace_back(found[0]);
    }
    return files;
}

// A mass given for a label goes before the standard one, so --mass auto can be combined with
// single overrides.
std::vector<std::string> species_masses(const species_options& o, std::span<const label> labels) {
    std::vector<std::string> masses;
    if (!asked_for(o.mass, o.mass_auto, labels)) return masses;
    for (const label& l : labels) {
        const labelled_value* g = given_for(o.mass, l);
        // Without --mass auto the table text stays empty, which makes a species without a given
        // mass a refusal.
        const std::string_view table = o.mass_auto ? mod_crystal::standard_mass(text_of(l)) : std::string_view{};
        if (g == nullptr && table.empty()) textio::refuse(refusals::no_mass, text_of(l), text_of(l));
        masses.emplace_back(g != nullptr ? std::string_view(g->value) : table);
    }
    return masses;
}

void atom_moments(const species_options& o, std::int64_t atoms, species_data& d) {
    if (o.moments_from.empty()) return;
    const auto n = static_cast<std::uint64_t>(atoms);
    // Either one value per atom or three: 2 atoms take 2 or 6 values, and 4 are refused.
    if (o.moment_count != n && o.moment_count != 3 * n)
        textio::refuse(refusals::moment_count, o.moments_from, refusals::counted(o.moment_count, refusals::values),
                       refusals::counted(n, refusals::atoms), n, 3 * n);
    d.moments = o.moments;
    // Past the check above, a count other than n can only be 3 * n. With no atoms both are 0 and
    // the flag stays false.
    d.noncollinear = o.moment_count != n;
}

// Which LABELs name a species; for the only input, the first that does not is refused.
void check_labels(const species_options& o, const species_input& in, std::span<const label> labels) {
    if (in.labels_named == nullptr && !in.only_input) return;
    std::string named;
    for (const labelled_option& l : labelled_options(o)) {
        const bool names = names_a_species(l.value->label, labels);
        if (!names && in.only_input) textio::refuse(refusals::label_names_no_species, l.option, l.value->label, in.input_name);
        // One character per option in the order of labelled_options: --pp Si=a.upf with --mass
        // Fe=55.8 against an input of Si gives "10".
        named += names ? '1' : '0';
    }
    if (in.labels_named != nullptr) *in.labels_named = std::move(named);
}

}  // namespace

// The entries point into the options, which must outlive the result and stay unchanged meanwhile.
std::vector<labelled_option> labelled_options(const species_options& o) {
    std::vector<labelled_option> all;
    for (const labelled_value& v : o.pp) all.push_back({"--pp", &v});
    for (const labelled_value& v : o.orb) all.push_back({"--orb", &v});
    for (const labelled_value& v : o.mass) all.push_back({"--mass", &v});
    return all;
}

species_data resolve_species(const species_options& o, const species_input& in) {
    species_data d;
    // Labels come first because every later step matches against these, not against the reader's.
    // Checking the LABELs next means that, for the only input, a mistyped one is refused by name
    // before it can show up as a missing file or mass.
    d.labels = species_labels(o, in);
    check_labels(o, in, d.labels);
    d.pp_files = species_files(o.pp, o.pp_dir, d.labels, pp_refusals);
    d.orbitals = species_files(o.orb, o.orb_dir, d.labels, orb_refusals);
    d.masses = species_masses(o, d.labels);
    atom_moments(o, in.atoms, d);
    return d;
}

}  // namespace velkorin
