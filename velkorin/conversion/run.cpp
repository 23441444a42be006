// One conversion, step by step.
#include "velkorin/conversion/run.hpp"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "crystal/crystal.hpp"
#include "mod_poscar/poscar.hpp"
#include "mod_poscar/poscar_writer.hpp"
#include "mod_stru/magmom_line.hpp"
#include "mod_stru/stru_reader.hpp"
#include "mod_stru/stru_writer.hpp"
#include "textio/connections.hpp"
#include "textio/io_failure.hpp"
#include "velkorin/cli/command_texts.hpp"
#include "velkorin/conversion/stru_to_poscar.hpp"
#include "velkorin/input/new_file_prefix.hpp"
#include "velkorin/species/species_data.hpp"

namespace velkorin {

namespace {

// The POTCAR in the directory of the file read; none beside standard input.
std::optional<std::string> potcar_beside(std::string_view input_path) {
    if (input_path.empty()) return std::nullopt;
    const std::size_t slash = input_path.rfind('/');
    if (slash == std::string_view::npos) return std::string("POTCAR");
    return std::string(input_path.substr(0, slash + 1)) + "POTCAR";
}

// --elements, or --potcar for an input without a names line: the labels are the option's.
bool options_give_labels(const conversion& how, std::int32_t vasp4) {
    if (how.stru == nullptr) return false;
    const species_options& o = how.stru->species;
    return !o.elements.empty() || (o.potcar && vasp4 == mod_crystal::flag_true);
}

std::string labels_text(std::span<const std::array<char, 2>> labels) {
    std::string t;
    for (const auto& l : labels) {
        if (!t.empty()) t += ' ';
        t.append(l.data(), l[1] == ' ' ? 1 : 2);
    }
    return t;
}

species_data species_of(const textio::source& input, const conversion& how, const mod_crystal::crystal& c) {
    if (how.stru == nullptr || no_species_options(how.stru->species)) return {};
    species_input in;
    in.labels = c.ele_name;
    in.atoms = c.nions;
    in.names_line = c.vasp4 != mod_crystal::flag_true;
    in.input_name = input.name;
    in.potcar = potcar_beside(how.input_path);
    in.only_input = how.only_input;
    in.labels_named = how.labels_named;
    return resolve_species(how.stru->species, in);
}

// Damage after what the reader took names the file as the reader's own failures do.
void read_compressed_rest(const textio::source& input, const conversion& how, int unit) {
    if (how.compressed == nullptr) return;
    read_to_end(*how.compressed, unit, input.path.empty() ? input.name : textio::record_path(input.path, unit));
}

// A STRU read, checked, and written as POSCAR (and its moments as a MAGMOM line
// when asked), in the order a POSCAR input is.
void convert_stru(const textio::source& input, std::string_view output_path, const conversion& how) {
    mod_stru::stru_file f = mod_stru::read_stru(input);
    read_compressed_rest(input, how, mod_stru::unit_stru_input);
    const bool moments = !how.magmom_path.empty();
    if (how.labels != nullptr) {
        how.labels->from_stru = true;
        how.labels->dropped = dropped_of(f, moments);
    }
    const stru_poscar poscar = poscar_of(f);
    if (how.check_only) return;
    if (how.to_standard_output) {
        mod_poscar::write_poscar(textio::unit_stdout, poscar.text);
    } else {
        textio::connect_output(unit_stru, output_path, new_file_prefix);
        mod_poscar::write_poscar(unit_stru, poscar.text);
    }
    if (!moments) return;
    // The moments are the file's own, untouched by the positions' rewrite.
    const std::string magmom = mod_stru::magmom_line(f);
    textio::connect_output(unit_magmom, how.magmom_path, new_file_prefix);
    std::string_view line = magmom;
    if (line.ends_with('\n')) line.remove_suffix(1);
    textio::put_record(unit_magmom, line);
}

}  // namespace

void convert(const textio::source& input, std::string_view output_path, const conversion& how) {
    if (how.stru_input) {
        convert_stru(input, output_path, how);
        return;
    }
    mod_poscar::poscar_options reading;
    if (how.labels != nullptr) reading.found = &how.labels->reader;
    const mod_crystal::crystal c = mod_poscar::poscar(input, reading);
    read_compressed_rest(input, how, mod_poscar::unit_poscar);
    // Every value the writer will write is checked before STRU is touched, the
    // options against this input after the input itself.
    mod_stru::check_stru_fields(c);
    const species_data species = species_of(input, how, c);
    if (how.labels != nullptr) {
        how.labels->resolved = true;
        how.labels->labels = labels_text(species.labels.empty() ? std::span<const std::array<char, 2>>(c.ele_name)
                                                                : std::span<const std::array<char, 2>>(species.labels));
        if (options_give_labels(how, c.vasp4) && how.stru->species.elements.empty())
            how.labels->potcar = potcar_beside(how.input_path).value_or("");
    }
    if (how.check_only) return;
    if (how.to_standard_output) {
        // Nothing has reached standard output before this point, so a refused
        // input leaves it empty.
        mod_stru::write_stru(textio::unit_stdout, c, species);
        return;
    }
    // Replaced whole: a failed or stopped run leaves the old STRU as it was.
    textio::connect_output(unit_stru, output_path, new_file_prefix);
    mod_stru::write_stru(unit_stru, c, species);
}

label_origin labels_origin(const conversion& how, const labels_found& found) {
    if (found.from_stru) return label_origin::stru;
    if (options_give_labels(how, found.reader.vasp4)) {
        if (!found.resolved) return label_origin::unknown;
        return how.stru->species.elements.empty() ? label_origin::potcar : label_origin::elements;
    }
    switch (found.reader.labels_from) {
        case mod_crystal::label_source::names_line: return label_origin::names_line;
        case mod_crystal::label_source::positions: return label_origin::positions;
        case mod_crystal::label_source::title: return label_origin::title;
        case mod_crystal::label_source::numbered: return label_origin::numbered;
        case mod_crystal::label_source::unknown: break;
    }
    return label_origin::unknown;
}

std::vector<std::string_view> dropped_items(std::uint8_t dropped, std::string_view moments) {
    std::vector<std::string_view> items;
    for (const auto& [bit, word] : {std::pair{dropped_velocities, texts::dropped_velocities},
                                    std::pair{dropped_lambda, texts::dropped_lambda},
                                    std::pair{dropped_sc, texts::dropped_sc}, std::pair{dropped_moments, moments}})
        if ((dropped & bit) != 0) items.push_back(word);
    return items;
}

std::string dropped_notice(std::uint8_t dropped) {
    std::string items;
    for (const std::string_view item : dropped_items(dropped, texts::dropped_moments_hint)) {
        if (!items.empty()) items += ", ";
        items += item;
    }
    return items.empty() ? items : filled(texts::not_carried, {items});
}

std::string labels_notice(label_origin origin, const labels_found& found) {
    switch (origin) {
        case label_origin::positions: return filled(texts::labels_from_positions, {found.labels});
        case label_origin::title: return filled(texts::labels_from_title, {found.labels});
        case label_origin::potcar: return filled(texts::labels_from_potcar, {found.labels, found.potcar});
        case label_origin::numbered: return filled(texts::labels_numbered, {found.labels});
        default: return {};
    }
}

}  // namespace velkorin
