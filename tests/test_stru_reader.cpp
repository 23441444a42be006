// The STRU reader in the test's own process, on bytes held in a string: the
// whole value it returns for files as other programs write them and as
// velkorin writes them, and every way it refuses or fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mod_stru/atom_line.hpp"
#include "mod_stru/refusals.hpp"
#include "mod_stru/stru_reader.hpp"
#include "mod_stru/stru_start.hpp"
#include "support.hpp"
#include "textio/io_failure.hpp"
#include "textio/source.hpp"
#include "textio/stops.hpp"

namespace {

using namespace mod_stru;

// Without a precision, to_chars writes the shortest text that reads back to the same double. Two
// finite values therefore give the same text only if they are the same value, and -0 stays apart
// from 0. Comparing dumps thus compares numbers exactly, and 64 bytes is more than such a text
// needs.
std::string num(double v) {
    char b[64];
    return std::string(b, std::to_chars(b, b + sizeof b, v).ptr);
}

// Puts one blank between numbers and none at the ends. No numbers give an empty string.
std::string nums(const double* v, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) s += ' ';
        s += num(v[i]);
    }
    return s;
}

// Indexed by the numeric value of the file's coordinate mode, so the order here must follow the
// enumerators. The same names are put into the STRU text by EveryCoordinateMode, which would fail
// if two of them changed places.
const char* mode_names[] = {"Direct", "Cartesian", "Cartesian_au", "Cartesian_angstrom",
                            "Cartesian_angstrom_center_xy", "Cartesian_angstrom_center_xz",
                            "Cartesian_angstrom_center_yz", "Cartesian_angstrom_center_xyz"};

// Writes a line for each atom that gave the keyword, with as many numbers as it gave, so "lambda
// 0.5" and "lambda 1 2 3" stay distinct. An atom without the keyword has no entry and leaves no
// line.
void dump_extras(std::string& s, const char* what, const std::vector<atom_numbers>& list) {
    for (const atom_numbers& a : list)
        s.append(what).append(" ").append(std::to_string(a.atom)).append(": ").append(nums(a.values, a.count)) += '\n';
}

// Every member of the value, one line each, numbers in their shortest form.
std::string dump(const stru_file& f) {
    std::string s;
    // A missing mass is written as "-", so it cannot be taken for a mass of zero. A missing file
    // or type shows as empty quotes.
    for (const species_line& l : f.species)
        s += "species " + l.label + " mass " + (l.has_mass ? num(l.mass) : "-") + " file '" + l.file + "' type '" +
             l.type + "' line " + std::to_string(l.line) + "\n";
    s += "lattice constant " + num(f.lattice_constant) + "\n";
    // The nine numbers lie in one flat array, vector after vector: vector j starts at 3 * j.
    for (int j = 0; j < 3; ++j) s += "vector " + nums(&f.vectors[3 * static_cast<std::size_t>(j)], 3) + "\n";
    s += std::string("mode ") + mode_names[static_cast<int>(f.mode)] + "\n";
    // The species number is an index into the species lines, counted from 0. Where a label is
    // listed twice, it is what tells which of the two lines the block belongs to.
    for (const species_block& b : f.blocks)
        s += "block " + b.label + " species " + std::to_string(b.species) + " magnetism " + num(b.magnetism) +
             " atoms " + std::to_string(b.atoms) + " line " + std::to_string(b.label_line) + "\n";
    // There is one flag for each coordinate. The loop below reads flags at the positions' indices,
    // and this extra line, which no expected text holds, makes a difference in size fail the
    // comparison.
    if (f.moves.size() != f.positions.size()) s += "moves and positions differ in size\n";
    for (std::size_t i = 0; i < f.atoms(); ++i) {
        s.append("atom ").append(std::to_string(i)).append(": ").append(nums(&f.positions[3 * i], 3)).append(" m");
        for (int k = 0; k < 3; ++k) s.append(" ").append(std::to_string(f.moves[3 * i + k]));
        s += "\n";
    }
    // Grouped by keyword and not by atom, each group in the order of its list. The order in which
    // an atom line gives its keywords therefore does not show in the dump.
    dump_extras(s, "v", f.velocities);
    dump_extras(s, "mag", f.moments);
    dump_extras(s, "angle1", f.angle1);
    dump_extras(s, "angle2", f.angle2);
    dump_extras(s, "lambda", f.lambdas);
    dump_extras(s, "sc", f.constraints);
    return s;
}

// The name given here is the one that refusals and failures quote, which is why the expected
// messages say STRU though no such file exists.
stru_file read(const std::string& text) { return read_stru(textio::memory_source(text, "STRU")); }

// A file as the simulation writes it after a relaxation, in its usual order.
const std::string usual =
    "ATOMIC_SPECIES\n"
    "Si 28.085 Si_ONCV_PBE-1.0.upf upf201\n"
    "\n"
    "NUMERICAL_ORBITAL\n"
    "Si_gga_8au_100Ry_2s2p1d.orb\n"
    "\n"
    "LATTICE_CONSTANT\n"
    "10.2 // lattice scaling factor (Bohr)\n"
    "\n"
    "LATTICE_VECTORS\n"
    "0.5 0.5 0.0 #latvec1\n"
    "0.5 0.0 0.5 #latvec2\n"
    "0.0 0.5 0.5 #latvec3\n"
    "\n"
    "ATOMIC_POSITIONS\n"
    "Direct //Cartesian or Direct coordinate.\n"
    "Si // Element type\n"
    "0.0 // magnetism\n"
    "2 // number of atoms\n"
    "0.00 0.00 0.00 0 0 0 //the position of atoms and other parameter specify by key word\n"
    "0.25 0.25 0.25 1 1 1\n";

// What `usual` must give. The orbital section leaves nothing in the value, and bare flags after a
// position count as if m stood before them. The line numbers count blank lines too, so the label
// Si is on the 17th line of the text.
const std::string usual_value =
    "species Si mass 28.085 file 'Si_ONCV_PBE-1.0.upf' type 'upf201' line 2\n"
    "lattice constant 10.2\n"
    "vector 0.5 0.5 0\nvector 0.5 0 0.5\nvector 0 0.5 0.5\n"
    "mode Direct\n"
    "block Si species 0 magnetism 0 atoms 2 line 17\n"
    "atom 0: 0 0 0 m 0 0 0\natom 1: 0.25 0.25 0.25 m 1 1 1\n";

// Compares whole dumps, so a field that changes by accident fails a case even if the case was
// written for something else. Sections may come in any order, and an unknown one is passed over up
// to the next keyword.
TEST(StruReader, FilesAsOtherProgramsWriteThem) {
    const struct {
        const char* what;
        // Blocks stay in file order and find their species by label, the nth block of a label
        // taking the nth line that lists it. With lines Fe, O, Fe, Ni and blocks O, Fe, Fe the
        // indices are 1, 0, 2, and Ni has no block. An atom without flags may move along all three
        // axes, so its flags read 1 1 1.
        std::string text, value;
    } cases[] = {
        {"the usual order, comments after values, bare flags", usual, usual_value},
        {"sections in reverse order, an unknown section, comment lines, CR LF, tabs",
         "# written by hand\r\n"
         "ATOMIC_POSITIONS\r\n"
         "  Cartesian_au\t# bohr\r\n"
         "// a comment line inside the section\r\n"
         "O\r\n1.5\r\n1\r\n"
         "\t0.5\t0.5\t0.5   m 1 0 1\r\n"
         "LATTICE_VECTORS\r\n2 0 0\r\n0 2 0\r\n0 0 2\r\n"
         "ABFS_ORBITAL\r\nO_abfs.orb\r\n"
         "LATTICE_CONSTANT\r\n  1.8897261254578281\r\n"
         "ATOMIC_SPECIES\r\nO 15.999 O.upf\r\n",
         "species O mass 15.999 file 'O.upf' type '' line 18\n"
         "lattice constant 1.8897261254578281\n"
         "vector 2 0 0\nvector 0 2 0\nvector 0 0 2\n"
         "mode Cartesian_au\n"
         "block O species 0 magnetism 1.5 atoms 1 line 5\n"
         "atom 0: 0.5 0.5 0.5 m 1 0 1\n"},
        {"blocks in another order than the species lines, a label twice, a species without block",
         "ATOMIC_SPECIES\nFe 55.845 Fe.upf\nO 16 O.upf\nFe 55.845 Fe_b.upf\nNi 58.69\n"
         "LATTICE_CONSTANT\n1\nLATTICE_VECTORS\n4 0 0\n0 4 0\n0 0 4\n"
         "ATOMIC_POSITIONS\nCartesian\n"
         "O\n0\n1\n0 0 0\n"
         "Fe\n2.5\n1\n1 1 1\n"
         "Fe\n-2.5\n1\n2 2 2\n",
         "species Fe mass 55.845 file 'Fe.upf' type '' line 2\n"
         "species O mass 16 file 'O.upf' type '' line 3\n"
         "species Fe mass 55.845 file 'Fe_b.upf' type '' line 4\n"
         "species Ni mass 58.69 file '' type '' line 5\n"
         "lattice constant 1\nvector 4 0 0\nvector 0 4 0\nvector 0 0 4\nmode Cartesian\n"
         "block O species 1 magnetism 0 atoms 1 line 14\n"
         "block Fe species 0 magnetism 2.5 atoms 1 line 18\n"
         "block Fe species 2 magnetism -2.5 atoms 1 line 22\n"
         "atom 0: 0 0 0 m 1 1 1\natom 1: 1 1 1 m 1 1 1\natom 2: 2 2 2 m 1 1 1\n"},
        {"atom keywords in every order, their aliases, no flags at all",
         "ATOMIC_SPECIES\nMn 54.9 Mn.upf auto\nLATTICE_CONSTANT\n10\nLATTICE_VECTORS\n1 0 0\n0 1 0\n0 0 1\n"
         "LATTICE_PARAMETERS\n1 1 1 90 90 90\n"
         "ATOMIC_POSITIONS\nDirect\nMn\n1\n5\n"
         "0 0 0 mag 2 angle1 90 angle2 45 v 0.1 0.2 0.3 m 0 1 0 lambda 1 2 3 sc 0.5\n"
         "0.2 0 0 sc 1 2 3 lambda 0.5 m 1 0 0 velocity 1e-3 -2E-3 3 angle2 -30 angle1 60 magmom 1 -1 0.5\n"
         "0.4 0 0 1 1 0 vel 1 1 1\n"
         "0.6 0 0\n"
         "+0.8 0 0 magmom 3\n",
         "species Mn mass 54.9 file 'Mn.upf' type 'auto' line 2\n"
         "lattice constant 10\nvector 1 0 0\nvector 0 1 0\nvector 0 0 1\nmode Direct\n"
         "block Mn species 0 magnetism 1 atoms 5 line 13\n"
         "atom 0: 0 0 0 m 0 1 0\natom 1: 0.2 0 0 m 1 0 0\natom 2: 0.4 0 0 m 1 1 0\natom 3: 0.6 0 0 m 1 1 1\n"
         "atom 4: 0.8 0 0 m 1 1 1\n"
         "v 0: 0.1 0.2 0.3\nv 1: 0.001 -0.002 3\nv 2: 1 1 1\n"
         "mag 0: 2\nmag 1: 1 -1 0.5\nmag 4: 3\n"
         "angle1 0: 90\nangle1 1: 60\nangle2 0: 45\nangle2 1: -30\n"
         "lambda 0: 1 2 3\nlambda 1: 0.5\nsc 0: 0.5\nsc 1: 1 2 3\n"},
        {"labels of any length and the labels velkorin writes from the 10th species on; a count of 0",
         "ATOMIC_SPECIES\nAbcdefghijklmnopqrstuvwxyz 1\n10 1\n04 1\n"
         "LATTICE_CONSTANT\n1\nLATTICE_VECTORS\n1 0 0\n0 1 0\n0 0 1\n"
         "ATOMIC_POSITIONS\nDirect\nAbcdefghijklmnopqrstuvwxyz\n0\n1\n0.1 0.1 0.1\n10\n0\n0\n04\n0\n1\n0.5 0.5 0.5\n",
         "species Abcdefghijklmnopqrstuvwxyz mass 1 file '' type '' line 2\n"
         "species 10 mass 1 file '' type '' line 3\nspecies 04 mass 1 file '' type '' line 4\n"
         "lattice constant 1\nvector 1 0 0\nvector 0 1 0\nvector 0 0 1\nmode Direct\n"
         "block Abcdefghijklmnopqrstuvwxyz species 0 magnetism 0 atoms 1 line 13\n"
         "block 10 species 1 magnetism 0 atoms 0 line 17\nblock 04 species 2 magnetism 0 atoms 1 line 20\n"
         "atom 0: 0.1 0.1 0.1 m 1 1 1\natom 1: 0.5 0.5 0.5 m 1 1 1\n"},
        {"numbers in every finite form; a tiny one is a zero of its sign",
         "ATOMIC_SPECIES\nH\nLATTICE_CONSTANT\n1.0D1\nLATTICE_VECTORS\n1 0 0\n0 1. 0\n0 0 .5e+1\n"
         "ATOMIC_POSITIONS\nCartesian_angstrom\nH\n-0\n2\n1e-400 -1e-400 0x1p-2\n2.5 3.25 -0.0000000000000000012\n",
         "species H mass - file '' type '' line 2\n"
         "lattice constant 10\nvector 1 0 0\nvector 0 1 0\nvector 0 0 5\nmode Cartesian_angstrom\n"
         "block H species 0 magnetism -0 atoms 2 line 11\n"
         "atom 0: 0 -0 0.25 m 1 1 1\natom 1: 2.5 3.25 -1.2e-18 m 1 1 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // A refusal is caught for each case, so its message is reported under the case's name
            // and the remaining cases still run.
            EXPECT_EQ(dump(read(c.text)), c.value);
        } catch (const textio::refusal& r) {
            ADD_FAILURE() << "refused: " << r.line;
        }
    }
}

TEST(StruReader, EveryCoordinateMode) {
    // One pass for each entry of mode_names, eight in number. The expected text changes in its
    // mode line alone: the reader returns the numbers as the file has them and leaves it to the
    // mode to say what unit they are in.
    for (int m = 0; m < 8; ++m) {
        SCOPED_TRACE(mode_names[m]);
        std::string text = usual;
        // The 6 replaces the word Direct and keeps the comment after it, so a mode is also read
        // correctly with "//" behind it. The 11 below is the length of "mode Direct".
        text.replace(text.find("Direct //"), 6, mode_names[m]);
        std::string value = usual_value;
        value.replace(value.find("mode Direct"), 11, std::string("mode ") + mode_names[m]);
        EXPECT_EQ(dump(read(text)), value);
    }
}

// Each example's STRU read back holds the species, counts and positions its
// own lines give (velkorin writes them with a comment after each label).
TEST(StruReader, WhatVelkorinWritesReadsBack) {
    for (const char* name : {"cartesian", "gan", "slab-selective", "volume-scale"}) {
        SCOPED_TRACE(name);
        const stru_file f = read(testing_support::example_file(name, "STRU"));
        EXPECT_FALSE(f.species.empty());
        EXPECT_EQ(f.blocks.size(), f.species.size());
        std::size_t atoms = 0;
        for (std::size_t b = 0; b < f.blocks.size(); ++b) {
            // These files have one block for each species line, in the same order, so block b must
            // refer to species b. Files from elsewhere need not be like that, as the cases above
            // show.
            EXPECT_EQ(f.blocks[b].species, b);
            EXPECT_EQ(f.blocks[b].label, f.species[b].label);
            atoms += static_cast<std::size_t>(f.blocks[b].atoms);
        }
        EXPECT_EQ(f.atoms(), atoms);
        EXPECT_TRUE(f.velocities.empty() && f.moments.empty());
    }
    // Atoms are numbered through the whole file and not within a block: Cu has atoms 0 to 3, and
    // the single O is atom 4. The lattice constant is 1 / 0.529177249, one angstrom in bohr, so
    // the vectors read as angstrom.
    EXPECT_EQ(dump(read(testing_support::example_file("slab-selective", "STRU"))),
              "species Cu mass 1 file './' type '' line 3\nspecies O mass 1 file './' type '' line 4\n"
              "lattice constant 1.8897259885789233\n"
              "vector 2.5526 0 0\nvector 0 2.5526 0\nvector 0 0 20\nmode Direct\n"
              "block Cu species 0 magnetism 0 atoms 4 line 19\nblock O species 1 magnetism 0 atoms 1 line 26\n"
              "atom 0: 0 0 0 m 0 0 0\natom 1: 0.5 0.5 0.09025 m 0 0 0\natom 2: 0 0 0.1805 m 1 1 1\n"
              "atom 3: 0.5 0.5 0.27075 m 1 1 1\natom 4: 0 0 0.31175 m 0 0 1\n");
}

// Atom lines in the plain form and the same lines with a comment, which the
// word rules take: the same values to the bit.
TEST(StruReader, PlainAtomLinesReadAsByTheWordRules) {
    // Chosen to strain the conversion: more digits than a double holds, a whole part of 20 digits,
    // a negative zero, a point with no digit on one side, exponents, and flags bare, after m or
    // absent.
    const std::string lines[] = {
        "0.1234567890123456 -0.9876543210987654 0.5000000000000001",
        "  1234567.8901234567   -0.0000000000000001 12345678901234567890.5  m  0  1  0",
        "0.3 0.7 0.1 1 0 1",
        "-0 .5 5. m 1 1 1",
        "0.33333333333333333333333 1e-5 -2.5E+3",
    };
    std::string plain, commented;
    for (const std::string& l : lines) {
        plain += l + "\n";
        // The comment changes nothing in the meaning of the line, but sends it through the general
        // word rules and not the quicker plain form. Both texts have the same number of lines and
        // so fit the same head.
        commented += l + " # the word rules\n";
    }
    // The count of 5 at the end must equal the number of entries in `lines`: with a larger count
    // the block would run past the end of the text.
    const std::string head = "ATOMIC_SPECIES\nX 1\nLATTICE_CONSTANT\n1\nLATTICE_VECTORS\n1 0 0\n0 1 0\n0 0 1\n"
                             "ATOMIC_POSITIONS\nCartesian\nX\n0\n5\n";
    const stru_file a = read(head + plain), b = read(head + commented);
    ASSERT_EQ(a.atoms(), 5u);
    // Compares the bytes because == would take 0 and -0 for equal, and the "-0" in the fourth line
    // has to keep its sign on both ways through the reader.
    EXPECT_EQ(std::memcmp(a.positions.data(), b.positions.data(), a.positions.size() * sizeof(double)), 0);
    EXPECT_EQ(a.moves, b.moves);
    EXPECT_EQ(dump(a), dump(b));
}

struct refusal_case {
    const char* what;
    std::string text;
    // The status that goes with the refusal: 7 for text that cannot be taken as a STRU, 2 for a
    // cell without volume or with a lattice constant not above zero, 3 for overlapping atoms, 6
    // for no atoms.
    int status;
    std::string line;
};

// The text with one piece replaced (the first place it stands).
std::string replaced(std::string t, const std::string& from, const std::string& to) {
    const std::size_t at = t.find(from);
    // A piece that does not occur would leave the text unchanged, and the case would then test
    // something else. This reports it by name, and the check below keeps replace from throwing on
    // npos.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) t.replace(at, from.size(), to);
    return t;
}

// Changes one piece of a text known to be good, so a refusal can be put down to that piece. The
// line numbers in the expected messages hold as long as the new piece has as many line feeds
// before the place complained of.
std::string usual_with(const std::string& from, const std::string& to) { return replaced(usual, from, to); }

const std::string atom1 = "0.25 0.25 0.25 1 1 1\n";  // the last line of `usual`, line 21

// Adds the three leading blanks, the full stop and the closing word, so the bodies in the table
// end without a stop.
std::string err(const std::string& body) { return "   ERROR: " + body + ". Stop!!!"; }

TEST(StruReader, RefusalsWithTheirTextAndStatus) {
    // Kept apart from err() because this message has no colon after ERROR.
    const std::string lattice = "   ERROR in lattice cell. Stop!!!";
    // The text with the NUL is built with its length, 6, since a plain literal would end at that
    // byte. `usual` has 21 lines, so whatever is added behind it starts on the 22nd. The flat
    // cell's third vector, 1.0 0.5 0.5, is the sum of the other two, so its volume is zero. The
    // label 1Si is put in at both places, because a change in one alone would be refused as an
    // unlisted species.
    const refusal_case cases[] = {
        {"a NUL byte", usual_with("Si 28", std::string("Si\0 28", 6)), 7, err("STRU is not a plain text file")},
        {"no species", usual_with("ATOMIC_SPECIES\n", "#\n"), 7, err("STRU has no ATOMIC_SPECIES section")},
        {"no lattice constant", usual_with("LATTICE_CONSTANT\n", "UNUSED_CONSTANT\n"), 7,
         err("STRU has no LATTICE_CONSTANT section")},
        {"a lattice named by latname",
         usual_with("LATTICE_VECTORS\n0.5 0.5 0.0 #latvec1\n0.5 0.0 0.5 #latvec2\n0.0 0.5 0.5 #latvec3\n",
                    "LATTICE_PARAMETERS\n1.0 1.0 1.0 90 90 90\n"),
         7, err("STRU has no LATTICE_VECTORS section (a lattice named by latname is not read)")},
        {"no positions", usual.substr(0, usual.find("ATOMIC_POSITIONS")), 7, err("STRU has no ATOMIC_POSITIONS section")},
        {"a section twice", usual + "LATTICE_CONSTANT\n3\n", 7, err("line 22 of STRU gives LATTICE_CONSTANT a second time")},
        {"a word where a number belongs", usual_with("0.5 0.0 0.5", "0.5 Te 0.5"), 7,
         err("'Te' on line 12 of STRU is not a number")},
        {"nan", usual_with("0.0 // magnetism", "nan"), 7, err("'nan' on line 18 of STRU is not a number")},
        {"a fraction", usual_with(atom1, "1/2 0.25 0.25\n"), 7, err("'1/2' on line 21 of STRU is not a number")},
        {"a word cut to 20 bytes", usual_with("28.085", "abcdefghijklmnopqrstuvwxyz"), 7,
         err("'abcdefghijklmnopqrst' on line 2 of STRU is not a number")},
        {"a keyword's number", usual_with(atom1, "0.25 0.25 0.25 mag abc\n"), 7,
         err("'abc' on line 21 of STRU is not a number")},
        {"no atom keyword", usual_with(atom1, "0.25 0.25 0.25 m 1 1 1 fix\n"), 7,
         err("'fix' on line 21 of STRU is not an atom keyword")},
        {"a word after the coordinates", usual_with(atom1, "0.25 0.25 0.25 T T T\n"), 7,
         err("'T' on line 21 of STRU is not an atom keyword")},
        {"a keyword twice", usual_with(atom1, "0.25 0.25 0.25 mag 1 v 1 2 3 magmom 2\n"), 7,
         err("line 21 of STRU gives magmom twice for one atom")},
        {"bare flags and m", usual_with(atom1, "0.25 0.25 0.25 1 1 1 m 0 0 0\n"), 7,
         err("line 21 of STRU gives m twice for one atom")},
        {"no mode", usual_with("Direct //", "Crystal //"), 7,
         err("line 16 of STRU should give the coordinate mode (Direct, Cartesian, Cartesian_au, Cartesian_angstrom, or "
             "a centred form)")},
        {"a mode in the wrong case", usual_with("Direct //", "direct //"), 7,
         err("line 16 of STRU should give the coordinate mode (Direct, Cartesian, Cartesian_au, Cartesian_angstrom, or "
             "a centred form)")},
        {"an unlisted species", usual_with("Si // Element", "Ge // Element"), 7,
         err("line 17 of STRU names species 'Ge', which ATOMIC_SPECIES does not list")},
        {"a block beyond the lines of its label", usual + "Si\n0\n1\n0.5 0.5 0.5\n", 7,
         err("line 22 of STRU names species 'Si', which ATOMIC_SPECIES does not list")},
        {"an incomplete position", usual_with(atom1, "0.25 0.25 # 0.25\n"), 7,
         err("line 21 of STRU holds no complete position for atom 2 of 2 of species Si")},
        {"a section inside a block", usual_with(atom1, "LATTICE_PARAMETERS\n"), 7,
         err("line 21 of STRU holds no complete position for atom 2 of 2 of species Si")},
        {"the file ends inside a block", usual_with(atom1, "\n// the end\n"), 7,
         err("STRU ends inside the block of species Si: 2 atoms, 1 lines")},
        {"a first label that is no name",
         replaced(usual_with("Si 28", "1Si 28"), "Si // Element", "1Si // Element"), 7,
         err("line 17 of STRU gives species label '1Si', which cannot start a POSCAR names line")},
        {"a flag that is not 0 or 1", usual_with(atom1, "0.25 0.25 0.25 m 1 2 1\n"), 7,
         err("'2' on line 21 of STRU is not a move flag (0 or 1)")},
        {"two bare flags", usual_with(atom1, "0.25 0.25 0.25 1 1\n"), 7, err("line 21 of STRU gives m 2 numbers")},
        {"v with two", usual_with(atom1, "0.25 0.25 0.25 v 1 2\n"), 7, err("line 21 of STRU gives v 2 numbers")},
        {"mag with two", usual_with(atom1, "0.25 0.25 0.25 mag 1 2\n"), 7, err("line 21 of STRU gives mag 2 numbers")},
        {"angle1 with none", usual_with(atom1, "0.25 0.25 0.25 angle1 mag 1\n"), 7,
         err("line 21 of STRU gives angle1 0 numbers")},
        {"sc with four", usual_with(atom1, "0.25 0.25 0.25 sc 1 2 3 4\n"), 7, err("line 21 of STRU gives sc 4 numbers")},
        {"a count that is no count", usual_with("2 // number", "2.5 // number"), 7,
         err("'2.5' on line 19 of STRU is not an atom count")},
        {"no lattice constant value", usual_with("10.2 // lattice", "// lattice"), 7,
         err("line 10 of STRU should give the lattice constant")},
        {"a short lattice vector", usual_with("0.5 0.0 0.5", "0.5 0.0"), 7,
         err("line 12 of STRU should give lattice vector 2 (three numbers)")},
        {"no magnetism", usual.substr(0, usual.find("0.0 // magnetism")), 7,
         err("line 18 of STRU should give the magnetism of species Si")},
        {"no count", usual_with("2 // number of atoms\n", "ATOMIC_SPECIES\n"), 7,
         err("line 19 of STRU should give the atom count of species Si")},
        {"a lattice constant below zero", usual_with("10.2 //", "-10.2 //"), 2, lattice},
        {"a lattice constant of zero", usual_with("10.2 //", "0 //"), 2, lattice},
        {"a flat cell", usual_with("0.0 0.5 0.5 #", "1.0 0.5 0.5 #"), 2, lattice},
        {"two atoms in one place", usual_with(atom1, "0 0 0\n"), 3, err("atoms 1 and 2 overlap")},
        {"no atoms in the blocks", replaced(usual.substr(0, usual.find("0.00 0.00")), "2 // number", "0 // number"), 6,
         err("no atoms in STRU")},
        {"no block", usual.substr(0, usual.find("Si // Element")), 6, err("no atoms in STRU")},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            read(c.text);
            // Reached only if read returned, so a bad text that is accepted fails the case and
            // does not pass in silence.
            ADD_FAILURE() << "read without refusal";
        } catch (const textio::refusal& r) {
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.line, c.line);
        }
    }
}

// Two atoms 0.0009 angstrom apart overlap and 0.0011 apart do not, in every
// mode: the places are taken in angstrom whatever unit the file uses.
TEST(StruReader, OverlapInEveryModeIsMeasuredInAngstrom) {
    const double lattice_constant = 10.0;  // bohr
    // How many of the file's units make one angstrom. For Direct the cube's edge is 10 * 10 bohr,
    // or 52.9177249 angstrom, so one angstrom is about 0.0189 of the edge. For Cartesian the unit
    // is the lattice constant, 5.29177249 angstrom.
    const double per_angstrom[] = {1.0 / (10 * lattice_constant * 0.529177249),  // Direct, a cube of 10 lattice constants
                                   1.0 / (lattice_constant * 0.529177249), 1.0 / 0.529177249, 1.0, 1.0, 1.0};
    // Runs parallel to per_angstrom: the entry at an index there belongs to the mode at the same
    // index here, so the two must be changed together.
    const char* modes[] = {"Direct", "Cartesian", "Cartesian_au", "Cartesian_angstrom", "Cartesian_angstrom_center_xy",
                           "Cartesian_angstrom_center_xyz"};
    for (std::size_t m = 0; m < std::size(modes); ++m) {
        // One distance on each side of the limit of 0.001 angstrom. If the file's own numbers were
        // compared, the Direct case at 0.0011 would be a difference of about 0.00002 and wrongly
        // count as an overlap.
        for (const double apart : {0.0009, 0.0011}) {
            SCOPED_TRACE(std::string(modes[m]) + " " + num(apart));
            // The first atom lies 0.5 angstrom along x and the second `apart` further on, both
            // turned into the file's unit. num writes them in full, so no rounding of the text
            // shifts the distance across the limit.
            const std::string text = "ATOMIC_SPECIES\nSi 28 Si.upf\nLATTICE_CONSTANT\n" + num(lattice_constant) +
                                     "\nLATTICE_VECTORS\n10 0 0\n0 10 0\n0 0 10\nATOMIC_POSITIONS\n" + modes[m] +
                                     "\nSi\n0\n2\n" + num(0.5 * per_angstrom[m]) + " 0 0\n" +
                                     num((0.5 + apart) * per_angstrom[m]) + " 0 0\n";
            try {
                read(text);
                // Either outcome is allowed by the control flow, and the distance decides which
                // one is right: reading through is correct above the limit, and the refusal below
                // is correct under it.
                EXPECT_GT(apart, 0.001);
            } catch (const textio::refusal& r) {
                EXPECT_LT(apart, 0.001);
                EXPECT_EQ(r.line, err("atoms 1 and 2 overlap"));
            }
        }
    }
}

// A number too large for a double is a conversion failure, not a refusal, so it comes as another
// exception with a unit and a place. One too small is no failure: 1e-400 is read as zero in an
// earlier test.
TEST(StruReader, NumbersOutOfRangeSayWhere) {
    const struct {
        const char* what;
        std::string text;
        std::uint64_t line;
        // The place and the number as written. The loop adds " is out of range for a number"
        // unless the text already tells of a range, as the atom count's does with its own wording.
        std::string where;
    } cases[] = {
        {"the lattice constant", usual_with("10.2 //", "1e400 //"), 8, "line 8, the lattice constant: '1e400'"},
        {"a lattice vector", usual_with("0.5 0.0 0.5", "0.5 -1e400 0.5"), 12, "line 12, lattice vector 2: '-1e400'"},
        {"the magnetism", usual_with("0.0 // magnetism", "1.0e999"), 18, "line 18, the magnetism of species Si: '1.0e999'"},
        {"a count", usual_with("2 // number", "99999999999 // number"), 19,
         "line 19, the count of species Si: '99999999999' is out of range for an atom count"},
        {"an atom", usual_with(atom1, "0.25 0.25 0.25 v 1 2 1e400\n"), 21, "line 21, atom 2 of 2 of species Si: '1e400'"},
        {"a mass", usual_with("28.085", "1e400"), 2, "line 2, the mass of species Si: '1e400'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            read(c.text);
            ADD_FAILURE() << "read without failure";
        } catch (const textio::io_failure& f) {
            // The failure carries the parts of the message separately, so each is checked: the
            // kind of error, the unit of the STRU input, the file's name and the line, and then
            // the text that joins them.
            EXPECT_EQ(f.number, textio::conversion_error);
            EXPECT_EQ(f.unit, unit_stru_input);
            EXPECT_EQ(f.file, "STRU");
            EXPECT_EQ(f.line, c.line);
            std::string want = "velkorin: STRU " + c.where;
            if (c.where.find("out of range") == std::string::npos) want += " is out of range for a number";
            EXPECT_EQ(f.where, want);
        }
    }
}

// A block count far beyond the file ends at its end, without tables of that size.
TEST(StruReader, ACountBeyondTheFileEndsAtItsEnd) {
    try {
        // 2000000000 is still accepted as a count, unlike 99999999999 above. Positions for that
        // many atoms would take 48 GB at three doubles each, so the storage must follow the lines
        // found and not the number announced. The message gives both: the count, and the 2 lines
        // that were there.
        read(usual_with("2 // number", "2000000000 // number"));
        ADD_FAILURE() << "read without refusal";
    } catch (const textio::refusal& r) {
        EXPECT_EQ(r.status, 7);
        EXPECT_EQ(r.line, err("STRU ends inside the block of species Si: 2000000000 atoms, 2 lines"));
    }
}

TEST(StruReader, AFileThatDoesNotExistIsRefusedByName) {
    // A fresh directory with nothing in it, so the path is valid up to its last name and the file
    // alone is absent.
    testing_support::scratch_dir d;
    try {
        read_stru(textio::file_source(d.file("STRU")));
        ADD_FAILURE() << "read without refusal";
    } catch (const textio::refusal& r) {
        EXPECT_EQ(r.status, 1);
        // This line has its own form, without the leading blanks and "Stop!!!" of the others, and
        // it names the full path because that is what file_source was given.
        EXPECT_EQ(r.line, "Error: file = " + d.file("STRU") + " is not found, ABORTING!");
    }
}

}  // namespace

namespace {

// The look that picks the reader: the first line that is not blank or a
// comment, undecided until that line is whole.
TEST(StruStart, TheFirstLineThatSaysAnythingDecides) {
    using mod_stru::start_verdict;
    struct row_ {
        std::string head;
        // True when head is the entire input, so that no more bytes can follow. The last line then
        // counts as complete without a line feed, and the answer can no longer be undecided.
        bool whole;
        start_verdict verdict;
    } rows[] = {
        {"ATOMIC_SPECIES\nSi 28 Si.upf\n", false, start_verdict::stru},
        {"  \t LATTICE_CONSTANT // bohr\n", false, start_verdict::stru},
        {"ATOMIC_POSITIONS#c\n", false, start_verdict::stru},
        {"\n\r\n# made by hand\n// and this\nNUMERICAL_ORBITAL\n", false, start_verdict::stru},
        {"LATTICE_PARAMETERS", true, start_verdict::stru},  // a last line without line feed
        {"LATTICE_VECTORS\r\n", false, start_verdict::stru},
        {"Si8 cubic\n1.0\n", false, start_verdict::other},      // a POSCAR's title
        {"# ATOMIC_SPECIES\n5.43\n", false, start_verdict::other},  // a commented title, then a scale
        {"ABFS_ORBITAL\nATOMIC_SPECIES\n", false, start_verdict::other},  // not one of the six
        {"atomic_species\n", false, start_verdict::other},
        {"ATOMIC_SPECIESX\n", false, start_verdict::other},
        {"\n# only comments so far\n", false, start_verdict::undecided},
        {"ATOMIC_SPEC", false, start_verdict::undecided},  // the line is not whole yet
        {"\n# only comments\n", true, start_verdict::other},
        {"", true, start_verdict::other},
    };
    // "ATOMIC_SPEC" could still grow into a keyword, so with more to come it stays undecided.
    // Comments and blank lines are skipped: in "# ATOMIC_SPECIES" followed by 5.43 it is the
    // number that decides, and the answer is other. A keyword must match in full and in capitals,
    // and may be followed directly by '#'.
    for (const row_& r : rows) EXPECT_EQ(mod_stru::stru_start(r.head, r.whole), r.verdict) << r.head;
}

}  // namespace

namespace {

// The atom line in velkorin's columns, read by position, gives what the plain
// read gives, bit for bit; any other line is left to it.
TEST(StruReader, ColumnsReadByPositionAsThePlainReadTakesThem) {
    // A fixed seed, so every run of the same build tests the same lines and a failure can be
    // repeated.
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const auto field = [](double v) {
        char t[64];
        const std::string text(t, std::to_chars(t, t + sizeof t, v, std::chars_format::fixed, 16).ptr);
        // Sets the number flush right in 25 characters with 16 decimals. The min keeps the
        // unsigned subtraction from wrapping round if a text were longer than that. The widest
        // made here, a minus sign and four digits before the point, takes 22.
        return std::string(25 - std::min<std::size_t>(25, text.size()), ' ') + text;
    };
    std::vector<std::string> lines;
    for (int i = 0; i < 20000; ++i) {
        // Four sizes in turn: ordinary fractions, values with many zeros after the point, values
        // just under the limit of 1844, and values that mostly lie beyond it. The second
        // coordinate is not scaled, so each line also mixes sizes.
        const double scale = i % 4 == 0 ? 1.0 : i % 4 == 1 ? 1e-9 : i % 4 == 2 ? 1843.0 : 1e4;
        lines.push_back(field(unit(random) * scale) + field(unit(random)) + field(unit(random) * scale) + "  m  " +
                        std::to_string(i % 2) + "  1  " + std::to_string(i / 2 % 2));
    }
    // The first of these is the largest value still read by position, together with a negative
    // zero. Each of the others departs in one respect: 1844 before the point, a plus sign, a flag
    // of 2, a letter among the digits, the flags one column early, a blank inside a number. The
    // checks at the end count back from the last line, so new lines belong in front.
    for (const char* odd : {"       0.0000000000000000      -0.0000000000000000    1843.9999999999999999  m  1  1  1",
                            "    1844.0000000000000000       0.0000000000000000       0.0000000000000000  m  1  1  1",
                            "       +0.500000000000000       0.0000000000000000       0.0000000000000000  m  1  1  1",
                            "       0.5000000000000000       0.0000000000000000       0.0000000000000000  m  1  1  2",
                            "       0.500000000000000x       0.0000000000000000       0.0000000000000000  m  1  1  1",
                            "       0.5000000000000000       0.0000000000000000       0.0000000000000000 m  1  1  1 ",
                            "      1 0.500000000000000       0.0000000000000000       0.0000000000000000  m  1  1  1"})
        lines.push_back(odd);
    int differ = 0;
    for (const std::string& line : lines) {
        double by_columns[3], plain[3];
        std::uint8_t moves_by_columns[3], plain_moves[3];
        const bool columns = written_atom_line(line, by_columns, moves_by_columns);
        const bool read = plain_atom_line(line, plain, plain_moves);
        // The column read may decline any line, since the plain read then takes over. What it may
        // not do is accept a line and return something else, and that is what the comparison below
        // looks for.
        if (!columns) continue;  // left to the plain read, whatever it makes of it
        const bool same = read && std::memcmp(by_columns, plain, sizeof plain) == 0 &&
                          std::memcmp(moves_by_columns, plain_moves, sizeof plain_moves) == 0;
        // Counts every difference but prints no more than the first five, so that a general
        // mistake does not produce thousands of lines.
        if (!same && ++differ <= 5) ADD_FAILURE() << line;
    }
    EXPECT_EQ(differ, 0);
    double p[3];
    std::uint8_t m[3];
    // Without this the loop above would also pass if the column read declined every line. The
    // first line is an ordinary one from the generator, with all values below 1.
    EXPECT_TRUE(written_atom_line(lines[0], p, m));
    EXPECT_FALSE(written_atom_line(lines[lines.size() - 6], p, m));  // 1844 before the point
    // Seven from the end is the first of the odd lines, 1843.9999999999999999. Its digits without
    // the point make 18439999999999999999, which is still below 2^64.
    EXPECT_TRUE(written_atom_line(lines[lines.size() - 7], p, m));
    // Looks at the second coordinate left in p by the call just before, a zero written with a
    // minus sign. It has to stay directly after that call, because another one may overwrite p.
    EXPECT_TRUE(std::signbit(p[1]));
}

}  // namespace
