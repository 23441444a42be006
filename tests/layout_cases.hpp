// The layout checks of the reader as a table of POSCAR texts and what each must
// give: the exit status, the one line on standard output (refusals), and the
// line that ends standard error (read failures that say where). STRU is never
// written for any of them. Shared by the reader's tests on strings and the
// whole-process tests.
#pragma once
#include <string>
#include <vector>

namespace layout_cases {

using namespace std::string_literals;

// Five records: title, scale and a unit cube.
inline const std::string cube = "cell\n1.0\n1 0 0\n0 1 0\n0 0 1\n";

// Builds the whole expected line, so a row passes only the middle part and leaves off the full
// stop, which is added here. For "three scale factors must all be positive" the result is "
// ERROR: three scale factors must all be positive. Stop!!!", with three leading blanks that belong
// to the expected text.
inline std::string refusal(const std::string& text) { return "   ERROR: " + text + ". Stop!!!"; }
// Prefixes the text with "velkorin: POSCAR ", so rows begin at "line N, ...". The tables call it
// at namespace scope, where the name means this function; inside case_ the member of the same name
// hides it.
inline std::string where(const std::string& text) { return "velkorin: POSCAR " + text; }

// n copies of a word, each after three blanks.
inline std::string many(std::size_t n, const std::string& word) {
    // The result starts with blanks and has no line feed at its end, so many(2, "Fe") is "   Fe
    // Fe" and n = 0 gives an empty string. The rows add their own "\n", and that is what decides
    // where a list of names or counts wraps onto the next record.
    std::string r;
    for (std::size_t i = 0; i < n; ++i) r += "   " + word;
    return r;
}

// n copies of a word joined by one blank.
inline std::string joined(std::size_t n, const std::string& word) {
    // Unlike many(), this builds expected output rather than input. There is no blank at either
    // end, so a row that puts two results side by side adds the blank between them itself, as the
    // one with 20 Fe and 5 Cr does.
    std::string r;
    // The parentheses are needed because + binds tighter than ?:. Without them the word would
    // belong to the last branch alone, and joined(3, "Fe") would give "Fe" and two blanks instead
    // of "Fe Fe Fe".
    for (std::size_t i = 0; i < n; ++i) r += (i ? " " : "") + word;
    return r;
}

// n distinct Direct positions, one record each.
inline std::string positions(std::size_t n) {
    std::string r;
    // The index becomes the mantissa of z in hundredths: i = 0 gives "0 0 0.0e-2", i = 1 gives "0
    // 0 1.0e-2", which the accepted rows expect back as "0 0 0.01", and i = 24 gives 0.24. Up to n
    // = 100 z stays below 1; at i = 100 it would reach 1.00, the periodic image of the first atom.
    // The line feed closes the last record too, so a row can end with this call.
    for (std::size_t i = 0; i < n; ++i) r += "0 0 " + std::to_string(i) + ".0e-2\n";
    return r;
}

// One row of either refused or failures. Just one of out and where is filled in: refused rows give
// out, failures rows give where, and the other is "". The rows are brace-initialised by position,
// so a new member belongs at the end with a default; put in the middle, it would shift the values
// of the existing rows.
struct case_ {
    // A label for people, pointing at a string literal that lives as long as the program. Numbers
    // mentioned in it, such as the 24 in "ends inside lattice vector 2 (once 24)", are not
    // expectations; that row expects the 7 in status.
    const char* what;
    std::string poscar;
    // In these tables 7 goes with the refusals. Among the failures, 24 means the text or the
    // record ran out of values, 59 a value that cannot be taken as what is wanted there, and 64 a
    // number out of range, such as 1e400 or a count of 3000000000 against the 32-bit limit of
    // 2147483647. Order matters when a text has two faults: the scale "0 1 1x" gives 59 for the
    // malformed 1x, although a zero among three good factors gives 7.
    int status;         // exit status: a refusal's, or a read failure's number
    std::string out;    // the refusal line, without its line feed ("" for a read failure)
    std::string where;  // the last line on standard error ("" for a refusal)
    bool held = false;  // a read failure of a held names or counts line (unit -5)
};

// Each of these was a wrong STRU with status 0, or a failure that named no line.
inline const std::vector<case_> refused = {
    // Not a text file.
    {"UTF-16 with a byte-order mark", "\xFF\xFE"s + "c\0\n\0"s, 7, refusal("POSCAR is not a plain text file"), ""},
    {"UTF-16 big-endian", "\xFE\xFF"s + "\0c\0\n"s, 7, refusal("POSCAR is not a plain text file"), ""},
    {"a NUL byte in the first 4096", cube + "Si\n1\nDirect\n0 0 0\0\n"s, 7, refusal("POSCAR is not a plain text file"), ""},

    // One scale factor or three.
    {"a decimal comma in the scale", "c\n2,5\n1 0 0\n0 1 0\n0 0 1\nSi\n1\nDirect\n0 0 0\n", 7,
     refusal("line 2 of POSCAR must hold one scale factor or three"), ""},
    {"two factors, after blank records", "c\n\n \n1.0 1.0\n1 0 0\n0 1 0\n0 0 1\nSi\n1\nDirect\n0 0 0\n", 7,
     refusal("line 4 of POSCAR must hold one scale factor or three"), ""},
    {"four factors", "c\n1 2 3 4\n1 0 0\n0 1 0\n0 0 1\nSi\n1\nDirect\n0 0 0\n", 7,
     refusal("line 2 of POSCAR must hold one scale factor or three"), ""},
    {"three factors, one of them 0", "c\n1 0 1\n1 0 0\n0 1 0\n0 0 1\nSi\n1\nDirect\n0 0 0\n", 7,
     refusal("three scale factors must all be positive"), ""},
    {"three factors, one negative", "c\n-1 1 1\n1 0 0\n0 1 0\n0 0 1\nSi\n1\nDirect\n0 0 0\n", 7,
     refusal("three scale factors must all be positive"), ""},
    {"three factors, a subnormal one", "c\n1 1 1e-310\n1 0 0\n0 1 0\n0 0 1\nSi\n1\nDirect\n0 0 0\n", 7,
     refusal("three scale factors must all be positive"), ""},

    // Names and counts agree.
    {"names line, counts `1 two`: the second species vanished", cube + "Si O\n1 two\nDirect\n0 0 0\n", 7,
     refusal("POSCAR names 2 species but gives 1 atom counts"), ""},
    {"three names, two counts", cube + "Si O C\n1 1\nDirect\n0 0 0\n0.5 0.5 0.5\n", 7,
     refusal("POSCAR names 3 species but gives 2 atom counts"), ""},
    {"fewer names than counts (once 24 on the held line)", cube + "Ga\n1 1\nDirect\n0 0 0\n0.5 0.5 0.5\n", 7,
     refusal("POSCAR names 1 species but gives 2 atom counts"), ""},
    {"a names line followed by the mode line", cube + "Ga N\nDirect\n0 0 0\n0.5 0.5 0.5\n", 7,
     refusal("POSCAR names 2 species but gives 0 atom counts"), ""},
    {"a quoted count (once 64) is a comment", cube + "Ga\n'1'\nDirect\n0 0 0\n", 7,
     refusal("POSCAR names 1 species but gives 0 atom counts"), ""},
    {"a hash suffix alone is no name", cube + "Ga /a60ddf36e N\n1\nDirect\n0 0 0\n", 7,
     refusal("POSCAR names 2 species but gives 1 atom counts"), ""},

    // Counts first, then a comment.
    {"a count after a comment word", cube + "1 two 3\nDirect\n0 0 0\n", 7,
     refusal("'two' on line 6 of POSCAR is not an atom count"), ""},
    {"a count after a comment word, with names", cube + "Si O\n1 two 3\nDirect\n0 0 0\n", 7,
     refusal("'two' on line 7 of POSCAR is not an atom count"), ""},
    {"the comment word cut to 20 bytes", cube + "1 abcdefghijklmnopqrstuvwxyz 3\nDirect\n0 0 0\n", 7,
     refusal("'abcdefghijklmnopqrst' on line 6 of POSCAR is not an atom count"), ""},

    // Wrapped names and counts.
    {"25 names wrapped, the counts stop at 20", cube + many(20, "Fe") + "\n" + many(5, "Cr") + "\n" + many(20, "1") +
                                                   "\nDirect\n" + positions(25),
     7, refusal("POSCAR names 25 species but gives 20 atom counts"), ""},
    {"21 names on one record, the counts stop at 20", cube + many(21, "Fe") + "\n" + many(20, "1") + "\nDirect\n" +
                                                         positions(21),
     7, refusal("POSCAR names 21 species but gives 20 atom counts"), ""},

    {"20 names: the counts do not continue", cube + many(20, "Fe") + "\n" + many(20, "1") + "\n1 1 1\n" + positions(20), 7,
     refusal("line 8 of POSCAR should give the coordinate mode (Direct or Cartesian)"), ""},

    // A mode line, not a position.
    {"the mode line missing, lines after the positions", cube + "Si\n2\n0 0 0\n0.5 0.5 0.5\n\n", 7,
     refusal("line 8 of POSCAR should give the coordinate mode (Direct or Cartesian)"), ""},
    {"the mode line missing after selective dynamics",
     cube + "Si\n1\nSelective dynamics\n 0.5 0.5 0.5 T T T\n0 0 0 F F F\n", 7,
     refusal("line 9 of POSCAR should give the coordinate mode (Direct or Cartesian)"), ""},
    {"a mode line of -.5", cube + "Si\n1\n-.5\n0 0 0\n", 7,
     refusal("line 8 of POSCAR should give the coordinate mode (Direct or Cartesian)"), ""},

    // One lattice vector, one record.
    {"a lattice vector over two records", "c\n1\n1 0 0\n0 1\n 0\n0 0 1\nSi\n1\nDirect\n0 0 0\n", 7,
     refusal("line 4 of POSCAR holds no complete lattice vector 2"), ""},
    {"ends inside lattice vector 2 (once 24)", "c\n1\n1 0 0\n0 1\n", 7,
     refusal("line 4 of POSCAR holds no complete lattice vector 2"), ""},
    {"a slash in a lattice vector (once 5 0 0)", "c\n1\n5 / 7 7\n0 1 0\n0 0 1\nSi\n1\nDirect\n0 0 0\n", 7,
     refusal("line 3 of POSCAR holds no complete lattice vector 1"), ""},
    {"a null in a lattice vector, after blank records", "c\n1\n1 0 0\n\n  \n0,,1\n0 0 1\nSi\n1\nDirect\n0 0 0\n", 7,
     refusal("line 6 of POSCAR holds no complete lattice vector 2"), ""},

    // One atom, one record.
    {"counts too high, a velocity block after the positions",
     cube + "Si\n3\nDirect\n0 0 0\n0.5 0.5 0.5\n\n0 0 0\n0 0 0\n", 7,
     refusal("line 11 of POSCAR holds no complete position for atom 3 of 3"), ""},
    {"a position of two numbers", cube + "Si\n2\nDirect\n0 0\n0.5 0.5 0.5\n", 7,
     refusal("line 9 of POSCAR holds no complete position for atom 1 of 2"), ""},
    {"selective dynamics, the flags missing", cube + "Si\n2\nSelective dynamics\nDirect\n0 0 0\n0.5 0.5 0.5\n", 7,
     refusal("line 10 of POSCAR holds no complete position for atom 1 of 2"), ""},
    {"a blank record between positions", cube + "Si\n2\nDirect\n0 0 0\n  \n0.5 0.5 0.5\n", 7,
     refusal("line 10 of POSCAR holds no complete position for atom 2 of 2"), ""},
    {"a quoted value open at the record's end", cube + "Si\n1\nDirect\n0 0 '0\n0'\n", 7,
     refusal("line 9 of POSCAR holds no complete position for atom 1 of 1"), ""},
    {"a pair open at the record's end", cube + "Si\n1\nDirect\n0 0 (0,\n0)\n", 7,
     refusal("line 9 of POSCAR holds no complete position for atom 1 of 1"), ""},
    {"nulls that leave values to the next record", cube + "Si\n1\nDirect\n0,,\n0\n", 7,
     refusal("line 9 of POSCAR holds no complete position for atom 1 of 1"), ""},
    {"CR CR LF lines, a short position", "c\r\r\n1\r\r\n1 0 0\r\r\n0 1 0\r\r\n0 0 1\r\r\nSi\r\r\n1\r\r\nD\r\r\n0 0\r\r\n", 7,
     refusal("line 9 of POSCAR holds no complete position for atom 1 of 1"), ""},

    // Every coordinate given (once the rest kept a fresh value).
    {"an empty coordinate", cube + "Si\n2\nDirect\n0.5,0.5,0.5\n0.5,,0.5\n", 7,
     refusal("line 10 of POSCAR holds no complete position for atom 2 of 2"), ""},
    {"a null 2*", cube + "Si\n1\nDirect\n2* 0.5\n", 7, refusal("line 9 of POSCAR holds no complete position for atom 1 of 1"), ""},
    {"a slash after one coordinate", cube + "Si\n2\nDirect\n0.5 /\n0.25 0.5 0.5\n", 7,
     refusal("line 9 of POSCAR holds no complete position for atom 1 of 2"), ""},
    {"a slash among the flags", cube + "Si\n1\nSelective dynamics\nDirect\n0 0 0 T /\n", 7,
     refusal("line 10 of POSCAR holds no complete position for atom 1 of 1"), ""},
};

// Read failures: each as before (status, first lines on standard error), with
// the line that says where.
inline const std::vector<case_> failures = {
    {"an empty file", "", 24, "", where("line 1, the title: the file is empty")},
    {"a word for the scale", "c\nGa\n1 0 0\n0 1 0\n0 0 1\n", 59, "", where("line 2, the scale: cannot read 'Ga' as a number")},
    {"the scale after blank records, beyond range", "c\n\n\n1e400\n1 0 0\n", 64, "",
     where("line 4, the scale: '1e400' is out of range for a number")},
    {"ends before the scale", "title only\n", 24, "", where("line 2, the scale: the file ends after line 1")},
    {"three factors, the last malformed: both read before any is tested", "c\n0 1 1x\n1 0 0\n0 1 0\n0 0 1\n", 59, "",
     where("line 2, the scale: cannot read '1x' as a number")},
    {"three factors, one beyond range", "c\n1 1e400 1\n1 0 0\n0 1 0\n0 0 1\n", 64, "",
     where("line 2, the scale: '1e400' is out of range for a number")},
    {"a scale of 1e400", "c\n1e400\n1 0 0\n0 1 0\n0 0 1\n", 64, "", where("line 2, the scale: '1e400' is out of range for a number")},
    {"abc in lattice vector 2", "c\n1\n1 0 0\n0 abc 0\n0 0 1\n", 59, "",
     where("line 4, lattice vector 2: cannot read 'abc' as a number")},
    {"ends before lattice vector 2, after blank records", "c\n1\n1 0 0\n\n \n", 24, "",
     where("line 6, lattice vector 2: the file ends after line 5")},
    {"an unclosed quote in the scale: the line it opens on", "c\n'1.0\n1 0 0\n0 1 0\n0 0 1\n", 59, "",
     where("line 2, the scale: cannot read ''1.01 0 00 1 00 0 1' as a number")},

    // Only a finite number is a number (once -1 for T, 0 for F, NaN and Infinity written, 1 for 1/2).
    {"T as the scale", "c\nT\n1 0 0\n0 1 0\n0 0 1\nSi\n1\nDirect\n0 0 0\n", 59, "",
     where("line 2, the scale: cannot read 'T' as a number")},
    {".T. as the scale", "c\n.T.\n1 0 0\n0 1 0\n0 0 1\nSi\n1\nDirect\n0 0 0\n", 59, "",
     where("line 2, the scale: cannot read '.T.' as a number")},
    {"a slash after the scale (once a comment)", "c\n1.0/ 2 3\n1 0 0\n0 1 0\n0 0 1\nSi\n1\nDirect\n0 0 0\n", 59, "",
     where("line 2, the scale: '1.0/' is not a number (a fraction?)")},
    {"a slash after the second of three factors", "c\n2,1/ 0.5\n1 0 0\n0 1 0\n0 0 1\nSi\n1\nDirect\n0 0 0\n", 59, "",
     where("line 2, the scale: '1/' is not a number (a fraction?)")},
    {"nan in a lattice vector (once refused as a singular cell)", "c\n1\nnan 0 0\n0 1 0\n0 0 1\n", 59, "",
     where("line 3, lattice vector 1: 'nan' is not a finite number")},
    {"a formula element where z was lost", cube + "Si\n1\nDirect\n0.281333 0.250019 Te\n", 59, "",
     where("line 9, the position of atom 1 of 1: cannot read 'Te' as a coordinate")},
    {"F as a coordinate, after positions read in bulk", cube + "Si\n2\nDirect\n0 0 0\n0.5 F 0.5\n", 59, "",
     where("line 10, the position of atom 2 of 2: cannot read 'F' as a coordinate")},
    {"nan in a position", cube + "Si\n1\nDirect\n0.1 0.2 nan\n", 59, "",
     where("line 9, the position of atom 1 of 1: 'nan' is not a finite number")},
    {"-Infinity in a Cartesian position", cube + "Si\n1\nCartesian\n0.1 -Infinity 0.2\n", 59, "",
     where("line 9, the position of atom 1 of 1: '-Infinity' is not a finite number")},
    {"1/2 as a coordinate", cube + "Si\n1\nDirect\n0.5 0.5 1/2\n", 59, "",
     where("line 9, the position of atom 1 of 1: '1/2' is not a number (a fraction?)")},
    {"0.5/ as a coordinate", cube + "Si\n1\nDirect\n0.5 0.5 0.5/\n", 59, "",
     where("line 9, the position of atom 1 of 1: '0.5/' is not a number (a fraction?)")},
    {"a flag lost, the element after it", cube + "Si\n1\nSelective dynamics\nDirect\n0 0 0 T T Fe\n", 59, "",
     where("line 10, the position of atom 1 of 1: 'Fe' is not a flag (T or F)")},
    {"Tx as a flag", cube + "Si\n1\nSelective dynamics\nDirect\n0 0 0 Tx T T\n", 59, "",
     where("line 10, the position of atom 1 of 1: 'Tx' is not a flag (T or F)")},
    {"ends after the lattice", cube, 24, "", where("line 6, the species names or atom counts: the file ends after line 5")},
    {"a blank record after the lattice", cube + "\n1\nDirect\n0 0 0\n", 24, "",
     where("line 6, the species names or atom counts: the line holds fewer values than needed"), true},
    {"ends after the names", cube + "Ga N\n", 24, "", where("line 7, the atom counts: the file ends after line 6")},
    {"a count beyond 32 bits", cube + "Ga\n3000000000\n", 64, "",
     where("line 7, the atom counts: '3000000000' is out of range for an atom count"), true},
    {"a malformed count", cube + "1.0.0\nDirect\n0 0 0\n", 59, "", where("line 6, the atom counts: cannot read '1.0.0' as an atom count"), true},
    {"an unclosed quote before it is known whether names or counts", cube + "'Ga N\n1 1\n", 59, "",
     where("line 6, the species names or atom counts: cannot read ''Ga N' as a species name or an atom count"), true},
    {"an unclosed quote on the names line", cube + "Ga 'N\n1 1\n", 59, "",
     where("line 6, the species names: cannot read ''N' as a species name"), true},
    {"ends after the counts", cube + "Ga N\n1 1\n", 24, "", where("line 8, the coordinate mode: the file ends after line 7")},
    {"a counts line with a trailing H2O (once 59): a comment", cube + "4 2 H2O\n", 24, "",
     where("line 7, the coordinate mode: the file ends after line 6")},
    {"ends after selective dynamics", cube + "1\nSelective\n", 24, "", where("line 8, the coordinate mode: the file ends after line 7")},
    {"ends before the last position", cube + "Ga N\n1 2\nDirect\n0 0 0\n0.5 0.5 0.5\n", 24, "",
     where("line 11, the position of atom 3 of 3: found 2 position records, the counts ask for 3 atoms")},
    {"2000000000 atoms declared in a few bytes", cube + "2000000000\nDirect\n0 0 0\n", 24, "",
     where("line 9, the position of atom 2 of 2000000000: found 1 position records, the counts ask for 2000000000 atoms")},
    {"a word in a position after positions read in bulk", cube + "3\nDirect\n0 0 0\n0 0 0.5\n0 0 x\n", 59, "",
     where("line 10, the position of atom 3 of 3: cannot read 'x' as a coordinate")},
    {"a word in a position", cube + "1\nDirect\n0.5 0.5 x\n", 59, "",
     where("line 8, the position of atom 1 of 1: cannot read 'x' as a coordinate")},
    {"a flag that is no flag", cube + "1\nSelective dynamics\nDirect\n0 0 0 T Y T\n", 59, "",
     where("line 9, the position of atom 1 of 1: cannot read 'Y' as a coordinate or flag")},
    {"a carriage return that ends a number inside a record", cube + "1\nDirect\n0.5\r0.5 0.5\n", 59, "",
     where("line 8, the position of atom 1 of 1: cannot read '0.5\\r0.5' as a coordinate")},
};

// Inputs the checks let through, with what the reader makes of them: the
// labels, the counts, the mode and the first two atoms (with their flags when
// there are any).
struct converts {
    const char* what;
    // Many of these texts differ only slightly from one that must fail, so a change to the reader
    // has to keep both sides. "1 two" is one count when there are no names, but is refused below
    // "Si O". "1.0 / comment" is a scale of 1, while "1.0/" is a malformed number. An empty flag
    // in "T,,F" reads as F, while an empty coordinate in "0.5,,0.5" is refused.
    std::string poscar;
    // Five parts joined by " | ": scale, labels, counts, mode and atoms, with "; " between atoms
    // and flags after the coordinates. Blanks count: a one-letter label at the end is followed by
    // an extra blank, so "Ga N  | 1 1" has two before the bar where "Si | 1" has one. Without a
    // names line the labels are X1, X2 and so on. Numbers appear in short form, 1.0 as 1. The "4 2
    // H2O" row supplies six positions, but only two are listed here.
    std::string want;
};

// The mode rows show that the first column decides: "cart" gives Cartesian, while "  Cartesian"
// and a blank record give Direct. The wrapping rows put 20 counts on the first record and the rest
// on the next, even when 21 names share one record. Like the other two tables, this one is filled
// at run time from cube, so cube has to stay defined above it in the header to be initialised
// first.
inline const std::vector<converts> accepted = {
    // One scale factor: the rest of its record is a comment.
    {"a slash after a blank ends the scale's read", "c\n1.0 / comment\n1 0 0\n0 1 0\n0 0 1\nSi\n1\nDirect\n0 0 0\n",
     "scale 1 | Si | 1 | Direct | 0 0 0"},
    {"a word after the scale", "c\n2 scale\n1 0 0\n0 1 0\n0 0 1\nSi\n1\nDirect\n0 0 0\n", "scale 2 | Si | 1 | Direct | 0 0 0"},
    {"a ! note after the scale", "c\n0.5 ! 2 3\n1 0 0\n0 1 0\n0 0 1\nSi\n1\nDirect\n0 0 0\n",
     "scale 0.5 | Si | 1 | Direct | 0 0 0"},
    {"-- after the scale", "c\n1.0 -- comment\n1 0 0\n0 1 0\n0 0 1\nSi\n1\nDirect\n0 0 0\n", "scale 1 | Si | 1 | Direct | 0 0 0"},

    // Names with comments and hash suffixes.
    {"a comment after the names", cube + "Ga N # two species\n1 1\nDirect\n0 0 0\n0.5 0.5 0.5\n",
     "scale 1 | Ga N  | 1 1 | Direct | 0 0 0; 0.5 0.5 0.5"},
    {"a word of suffix alone", cube + "Fe /abc O\n1 1\nDirect\n0 0 0\n0.5 0.5 0.5\n",
     "scale 1 | Fe O  | 1 1 | Direct | 0 0 0; 0.5 0.5 0.5"},

    // Counts, then a comment.
    {"4 2 H2O: two counts", "cell\n1.0\n1 0 0\n0 1 0\n0 0 1\n4 2 H2O\nDirect\n" + positions(6),
     "scale 1 | X1 X2 | 4 2 | Direct | 0 0 0; 0 0 0.01"},
    {"1 1 # 2 atoms", cube + "1 1 # 2 atoms\nDirect\n" + positions(2), "scale 1 | X1 X2 | 1 1 | Direct | 0 0 0; 0 0 0.01"},
    {"without names, 1 two is one species", cube + "1 two\nDirect\n0 0 0\n", "scale 1 | X1 | 1 | Direct | 0 0 0"},

    // Wrapped names and counts.
    {"25 names and counts wrapped at 20",
     cube + many(20, "Fe") + "\n" + many(5, "Cr") + "\n" + many(20, "1") + "\n" + many(5, "1") + "\nDirect\n" + positions(25),
     "scale 1 | " + joined(20, "Fe") + " " + joined(5, "Cr") + " | " + joined(25, "1") + " | Direct | 0 0 0; 0 0 0.01"},
    {"21 names on one record, the counts wrapped",
     cube + many(21, "Fe") + "\n" + many(20, "1") + "\n  1\nDirect\n" + positions(21),
     "scale 1 | " + joined(21, "Fe") + " | " + joined(21, "1") + " | Direct | 0 0 0; 0 0 0.01"},

    // The mode line.
    {"a blank mode line is Direct", cube + "Si\n1\n\n0.5 0.5 0.5\n", "scale 1 | Si | 1 | Direct | 0.5 0.5 0.5"},
    {"a mode line of c is Cartesian", cube + "Si\n1\ncart\n0.5 0.5 0.5\n", "scale 1 | Si | 1 | Cartesian | 0.5 0.5 0.5"},
    {"an indented Cartesian is Direct", cube + "Si\n1\n  Cartesian\n0.5 0.5 0.5\n", "scale 1 | Si | 1 | Direct | 0.5 0.5 0.5"},

    // One record per atom, the value reader's rules inside it.
    {"a repeat count", cube + "Si\n1\nDirect\n3*0.25\n", "scale 1 | Si | 1 | Direct | 0.25 0.25 0.25"},
    {"commas", cube + "Si\n2\nDirect\n0.5,0.5,0.5\n0.5 , 0.25,0.5\n", "scale 1 | Si | 2 | Direct | 0.5 0.5 0.5; 0.5 0.25 0.5"},
    {"a slash after every value", cube + "Si\n2\nDirect\n0.5 0.5 0.5 / 7\n0.25 0.5 0.5,/\n",
     "scale 1 | Si | 2 | Direct | 0.5 0.5 0.5; 0.25 0.5 0.5"},
    {"an empty flag is F", cube + "Si\n1\nSelective dynamics\nDirect\n0 0 0 T,,F\n", "scale 1 | Si | 1 | Direct | 0 0 0 T F F"},
    {"a word after three flags", cube + "Si\n1\nSelective dynamics\nDirect\n0 0 0 T T T Fe\n", "scale 1 | Si | 1 | Direct | 0 0 0 T T T"},
    {"flags between full stops and in words", cube + "Si\n2\nSelective dynamics\nDirect\n0 0 0 .true. .F. T\n0.5 0.5 0.5 False TRUE f\n",
     "scale 1 | Si | 2 | Direct | 0 0 0 T F T; 0.5 0.5 0.5 F T F"},
    {"a carriage return between values", cube + "Si\n1\nDirect\n0.5 \r 0.5 \r0.5\n", "scale 1 | Si | 1 | Direct | 0.5 0.5 0.5"},
    {"a flag word ends at a carriage return", cube + "Si\n1\nSelective dynamics\nDirect\n0 0 0 T\rF\rTrue\n",
     "scale 1 | Si | 1 | Direct | 0 0 0 T F T"},
    {"CR CR LF reads like LF", "c\r\r\n1\r\r\n1 0 0\r\r\n0 1 0\r\r\n0 0 1\r\r\nGa N\r\r\n1 1\r\r\nD\r\r\n0 0 0\r\r\n0.5 0.5 0.5\r\r\n",
     "scale 1 | Ga N  | 1 1 | Direct | 0 0 0; 0.5 0.5 0.5"},
    {"a last line ending in CR without LF", cube + "N\n1\nD\n0.5 0.5 0.5\r", "scale 1 | N  | 1 | Direct | 0.5 0.5 0.5"},
};

}  // namespace layout_cases
