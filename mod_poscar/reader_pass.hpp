// One reading of a POSCAR: the structure being made and the reader's working
// values, shared by its steps and gone when the reading returns (the held
// lines, the probe character, the scale factors, a record read past the
// counts, and what is being read, for the line that says where a read failed).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/crystal.hpp"
#include "crystal/lattice.hpp"
#include "crystal/overlap.hpp"
#include "mod_poscar/where_line.hpp"

namespace mod_poscar {

using mod_crystal::crystal;

// The labels that the words after the positions give, species by species:
// every atom of a species must give the same one.
struct position_words {
    std::vector<std::array<char, 2>> labels;
    bool all = true;
    std::size_t species = 0;
    std::int64_t left = 0;  // atoms of the species still to come

    void take(std::string_view rest, const std::vector<std::int32_t>& nitype);
};

// The steps are members, so they name the structure's items as it does.
struct reader_pass : crystal {
    std::string_view INPUT_NAME;  // how refusals name the input being read
    char NAMESYS[40] = {};        // the title's first 40 characters: kept, never read
    std::string TITLE;            // the first record whole, for labels without a name line
    std::string LINE1, LINE2;
    char TCHAR = '\0';
    mod_crystal::vec3 ANORM{}, BNORM{};  // the vectors' lengths recip gives: never read
    std::int32_t LAST_INT = mod_crystal::flag_false;  // num_elements' carried field

    // Three scale factors: the x, y and z factors, applied to the lattice vectors
    // and to Cartesian positions in place of the scale.
    bool three_factors = false;
    mod_crystal::vec3 FACTORS{};

    // The lines of the first records of the held names and counts lines, and of
    // the mode record (the atoms' records follow it).
    std::uint64_t names_line = 0, counts_line = 0, mode_line = 0;

    // A record read to see whether it continued the counts, and which did not:
    // the next record the reader takes.
    bool have_pending = false;
    std::string pending;
    std::uint64_t pending_line = 0;

    reading now;
    position_words words_after;

    explicit reader_pass(std::string_view name) : INPUT_NAME(name) {}

    void check_plain_text();
    void read_title();
    void read_scale();
    void read_lattice();
    void read_species();  // species_lines.cpp
    void read_modes();
    void read_positions();
    void settle_labels();
    void convert_positions();

  private:
    std::string_view next_record(std::uint64_t& line);
    void read_position(std::size_t i, bool flags, std::string_view* rest);
    void check_overlap(const mod_crystal::atom_places& at);
    // species_lines.cpp
    void join_counts(std::string& held, std::string_view record, std::uint64_t line);
    std::size_t read_wrapped();
    void read_values();
};

}  // namespace mod_poscar
