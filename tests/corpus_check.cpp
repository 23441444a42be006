// corpus_check POSCAR STRU [FEATURES]: checks a converted STRU against the POSCAR
// it came from, with a reading of the POSCAR of its own (not the program's reader):
//   - the species labels and atom counts, and the coordinate mode;
//   - the lattice: the STRU vectors times the lattice constant (bohr back to
//     angstrom) against the scaled POSCAR vectors, a negative scale being the cell
//     volume; and the vectors themselves as written in the POSCAR;
//   - every position as the POSCAR gives it (fractional, or Cartesian in the
//     POSCAR's own frame, then exactly the number written), and the move flags
//     against the selective-dynamics flags;
//   - without a names line, the labels the file gives (after the positions, in
//     a formula title or the title's words), else X1, X2, ...;
//   - numbers to 1e-9 relative to the size of what they belong to.
// FEATURES is the comma-separated feature list of the corpus (nspecies=N,
// natoms=N, cartesian, selective, names-line, negative-scale ...): each one that
// states a fact is checked against the POSCAR as read here.
// Prints one line per mismatch; exit status 0 when everything agrees, 1 when not,
// 2 when a file cannot be read.
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double bohr = 0.529177249;
constexpr double tolerance = 1e-9;

int mismatches = 0;

void mismatch(const std::string& what) {
    std::cout << "mismatch: " << what << "\n";
    ++mismatches;
}

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "corpus_check: cannot read " << path << "\n";
        std::exit(2);
    }
    std::vector<std::string> v;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        v.push_back(line);
    }
    return v;
}

std::vector<std::string> words(const std::string& line, const char* separators = " \t,") {
    std::vector<std::string> w;
    std::size_t i = 0;
    while ((i = line.find_first_not_of(separators, i)) != std::string::npos) {
        std::size_t j = line.find_first_of(separators, i);
        w.push_back(line.substr(i, j - i));
        i = j;
    }
    return w;
}

bool to_double(std::string t, double& v) {
    for (char& c : t)
        if (c == 'd' || c == 'D') c = 'e';
    char* end = nullptr;
    v = std::strtod(t.c_str(), &end);
    return !t.empty() && *end == '\0';
}

bool to_count(const std::string& t, long long& v) {
    char* end = nullptr;
    v = std::strtoll(t.c_str(), &end, 10);
    return !t.empty() && *end == '\0';
}

std::string str(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

// |a - b| within tolerance of scale (at least 1).
bool agree(double a, double b, double scale) {
    return std::fabs(a - b) <= tolerance * std::fmax(1.0, scale);
}

struct structure {
    std::vector<std::string> labels;  // two characters each
    std::vector<long long> counts;
    bool has_names = false, selective = false, cartesian = false;
    double scale = 0;
    std::array<std::array<double, 3>, 3> vectors{};
    std::vector<std::array<double, 3>> positions;
    std::vector<std::array<int, 3>> flags;  // 1 free, 0 fixed
    std::vector<std::array<std::string, 3>> texts;  // the positions as written (POSCAR), or their fields (STRU)
    bool one_factor = true;                         // the scale line holds one factor
};

const std::set<std::string> elements = {
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",  "S",  "Cl", "Ar",
    "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr",
    "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe",
    "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf",
    "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",
    "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr", "Rf", "Db", "Sg", "Bh", "Hs",
    "Mt", "Ds", "Rg", "Cn", "Nh", "Fl", "Mc", "Lv", "Ts", "Og"};

std::string two(std::string s) {
    s.resize(2, ' ');
    return s;
}

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The element symbol a word starts with: its letters up to the first character
// that is not one; empty when they are no symbol.
std::string symbol_of(const std::string& word) {
    std::size_t k = 0;
    while (k < word.size() && ascii_letter(word[k])) ++k;
    return elements.count(word.substr(0, k)) ? word.substr(0, k) : "";
}

// Words without a leading # or ! (a word of its own, or the first character of the first).
std::vector<std::string> after_mark(std::vector<std::string> w) {
    if (!w.empty() && (w[0][0] == '#' || w[0][0] == '!')) {
        w[0].erase(0, 1);
        if (w[0].empty()) w.erase(w.begin());
    }
    return w;
}

// Labels of a POSCAR without a name line, the first way that fits: the symbol
// after each position's values (or after a # or ! there), the same for every
// atom of a species; a formula title (Fe4P4O16) over the counts; the symbols
// the title's first words start with; else X1..X9, 10, 11, ...
std::vector<std::string> guessed_labels(const std::string& title, const std::vector<long long>& counts,
                                        const std::vector<std::vector<std::string>>& after) {
    const std::size_t n = counts.size();
    std::vector<std::string> labels;
    std::size_t atom = 0;
    for (std::size_t s = 0; s < n; ++s) {
        std::string label;
        bool same = true;
        for (long long a = 0; a < counts[s] && same; ++a, ++atom) {
            const std::vector<std::string> w = after_mark(after[atom]);
            const std::string sym = w.empty() ? std::string() : symbol_of(w[0]);
            same = !sym.empty() && (a == 0 || sym == label);
            if (a == 0) label = sym;
        }
        if (!same || label.empty()) break;
        labels.push_back(two(label));
    }
    if (labels.size() == n) return labels;
    labels.clear();
    const std::vector<std::string> t = after_mark(words(title));
    const std::string formula = t.empty() ? "" : t[0];
    for (std::size_t i = 0; i < formula.size() && labels.size() < n;) {
        std::size_t k = i + 1;
        if (k < formula.size() && formula[k] >= 'a' && formula[k] <= 'z') ++k;
        const std::string sym = formula.substr(i, k - i);
        std::size_t d = k;
        while (d < formula.size() && std::isdigit(static_cast<unsigned char>(formula[d]))) ++d;
        if (!(formula[i] >= 'A' && formula[i] <= 'Z') || !elements.count(sym) || d == k || d - k > 18 ||
            std::stoll(formula.substr(k, d - k)) != counts[labels.size()])
            break;
        labels.push_back(two(sym));
        i = d;
        if (i == formula.size() && labels.size() == n) return labels;
    }
    labels.clear();
    for (std::size_t s = 0; s < n && t.size() >= n; ++s) {
        const std::string sym = symbol_of(t[s]);
        if (sym.empty()) break;
        labels.push_back(two(sym));
    }
    if (labels.size() == n) return labels;
    labels.clear();
    for (std::size_t s = 1; s <= n; ++s) {
        std::string digits = std::to_string(s);
        labels.push_back(s < 10 ? "X" + digits : digits.substr(digits.size() - 2));
    }
    return labels;
}

bool flag_value(const std::string& t, int& v) {
    std::size_t i = !t.empty() && t[0] == '.' ? 1 : 0;
    if (i >= t.size()) return false;
    if (t[i] == 'T' || t[i] == 't') v = 1;
    else if (t[i] == 'F' || t[i] == 'f') v = 0;
    else return false;
    return true;
}

structure read_poscar(const std::string& path) {
    std::vector<std::string> l = read_lines(path);
    structure p;
    auto line = [&](std::size_t i) -> const std::string& {
        if (i >= l.size()) {
            std::cout << "mismatch: the POSCAR ends at line " << i + 1 << "\n";
            std::exit(1);
        }
        return l[i];
    };
    auto number = [&](const std::vector<std::string>& w, std::size_t k, std::size_t at) {
        double v = 0;
        if (k >= w.size() || !to_double(w[k], v)) {
            std::cout << "mismatch: no number " << k + 1 << " on POSCAR line " << at + 1 << "\n";
            std::exit(1);
        }
        return v;
    };
    p.scale = number(words(line(1)), 0, 1);
    {
        const auto w = words(line(1));
        double v = 0;
        p.one_factor = w.size() < 3 || !to_double(w[1], v) || !to_double(w[2], v);
    }
    for (std::size_t j = 0; j < 3; ++j) {
        auto w = words(line(2 + j));
        for (std::size_t i = 0; i < 3; ++i) p.vectors[j][i] = number(w, i, 2 + j);
    }
    std::size_t at = 5;
    std::vector<std::string> first = words(line(at));
    p.has_names = first.empty() || !(first[0][0] >= '0' && first[0][0] <= '9');
    std::vector<std::string> names;
    if (p.has_names) {
        // Names wrapped 20 to a line go on while a full line is followed by one
        // that starts with a letter.
        for (std::vector<std::string> w = first;;) {
            for (std::string n : w) names.push_back(n.substr(0, n.find('/')));  // hash suffix dropped
            ++at;
            const std::string& next = line(at);
            const std::size_t lead = next.find_first_not_of(" \t");
            if (w.size() != 20 || lead == std::string::npos || !ascii_letter(next[lead])) break;
            w = words(next);
        }
    }
    // Counts wrapped likewise, while more than 20 names still lack counts.
    do {
        for (const std::string& t : words(line(at))) {
            long long c;
            if (!to_count(t, c)) break;
            p.counts.push_back(c);
        }
        ++at;
    } while (names.size() > 20 && p.counts.size() < names.size() && !words(line(at)).empty() &&
             std::isdigit(static_cast<unsigned char>(words(line(at))[0][0])));
    if (p.has_names) {
        for (std::size_t s = 0; s < p.counts.size() && s < names.size(); ++s) p.labels.push_back(two(names[s]));
    }
    char c = line(at).empty() ? ' ' : line(at)[0];
    if (c == 'S' || c == 's') {
        p.selective = true;
        ++at;
        c = line(at).empty() ? ' ' : line(at)[0];
    }
    p.cartesian = c == 'C' || c == 'c' || c == 'K' || c == 'k';
    ++at;
    long long n = 0;
    for (long long k : p.counts) n += k;
    std::vector<std::vector<std::string>> after;  // the words after each position's values
    for (long long a = 0; a < n; ++a, ++at) {
        auto w = words(line(at));
        std::array<double, 3> r;
        for (std::size_t i = 0; i < 3; ++i) r[i] = number(w, i, at);
        p.positions.push_back(r);
        p.texts.push_back({w[0], w[1], w[2]});
        const std::size_t values = p.selective ? 6 : 3;
        after.emplace_back(w.begin() + static_cast<std::ptrdiff_t>(std::min(values, w.size())), w.end());
        if (p.selective) {
            std::array<int, 3> f{-1, -1, -1};
            for (std::size_t i = 0; i < 3; ++i)
                if (w.size() <= 3 + i || !flag_value(w[3 + i], f[i]))
                    mismatch("no flag " + std::to_string(i + 1) + " on POSCAR line " + std::to_string(at + 1));
            p.flags.push_back(f);
        }
    }
    if (!p.has_names) p.labels = guessed_labels(line(0), p.counts, after);
    return p;
}

double field(const std::string& rec, std::size_t k, std::size_t at) {
    double v = 0;
    std::string f = rec.size() >= 25 * (k + 1) ? rec.substr(25 * k, 25) : "";
    std::size_t b = f.find_first_not_of(' ');
    if (b == std::string::npos || !to_double(f.substr(b), v)) {
        mismatch("STRU line " + std::to_string(at + 1) + ": no number in field " + std::to_string(k + 1));
    }
    return v;
}

structure read_stru(const std::string& path, double& lattice_constant) {
    std::vector<std::string> l = read_lines(path);
    structure s;
    std::size_t at = 0;
    auto line = [&](std::size_t i) -> const std::string& {
        if (i >= l.size()) {
            std::cout << "mismatch: the STRU ends at line " << i + 1 << "\n";
            std::exit(1);
        }
        return l[i];
    };
    auto expect = [&](const std::string& want) {
        if (line(at) != want) mismatch("STRU line " + std::to_string(at + 1) + " is \"" + l[at] + "\", not \"" + want + "\"");
        ++at;
    };
    expect("#STRU Generated by velkorin.");
    expect("ATOMIC_SPECIES");
    std::vector<std::string> species;
    while (line(at) != " ") {
        if (l[at].size() != 12 || l[at].substr(2) != "  1.00  ./") mismatch("species record \"" + l[at] + "\"");
        species.push_back(l[at].substr(0, 2));
        ++at;
    }
    expect(" ");
    expect("NUMERICAL_ORBITAL");
    expect(" ");
    expect("LATTICE_CONSTANT");
    lattice_constant = field(line(at), 0, at);
    ++at;
    expect(" ");
    expect("LATTICE_VECTORS");
    for (std::size_t j = 0; j < 3; ++j, ++at)
        for (std::size_t i = 0; i < 3; ++i) s.vectors[j][i] = field(line(at), i, at);
    expect(" ");
    expect("ATOMIC_POSITIONS");
    s.cartesian = line(at) == "Cartesian";
    if (!s.cartesian) expect("Direct");
    else ++at;
    expect(" ");
    for (const std::string& label : species) {
        expect(label + " #label");
        s.labels.push_back(label);
        expect("0 #magnetism");
        long long n = 0;
        std::string count = line(at).substr(0, line(at).find(' '));
        if (!to_count(count, n) || line(at) != count + " #number of atoms") mismatch("count record \"" + l[at] + "\"");
        ++at;
        s.counts.push_back(n);
        for (long long a = 0; a < n; ++a, ++at) {
            const std::string& rec = line(at);
            std::array<double, 3> r;
            for (std::size_t i = 0; i < 3; ++i) r[i] = field(rec, i, at);
            s.positions.push_back(r);
            s.texts.push_back({rec.substr(0, 25), rec.substr(25, 25), rec.substr(50, 25)});
            std::string suffix = rec.size() > 75 ? rec.substr(75) : "";
            std::array<int, 3> f{-1, -1, -1};
            if (suffix.size() == 12 && suffix.substr(0, 5) == "  m  " && suffix[6] == ' ' && suffix[7] == ' ' &&
                suffix[9] == ' ' && suffix[10] == ' ') {
                for (std::size_t i = 0; i < 3; ++i)
                    if (suffix[5 + 3 * i] == '0' || suffix[5 + 3 * i] == '1') f[i] = suffix[5 + 3 * i] - '0';
            }
            if (f[0] < 0 || f[1] < 0 || f[2] < 0) mismatch("move flags \"" + suffix + "\" on STRU line " + std::to_string(at + 1));
            s.flags.push_back(f);
        }
    }
    if (at != l.size()) mismatch("STRU has lines after the last atom, from line " + std::to_string(at + 1));
    return s;
}

double determinant(const std::array<std::array<double, 3>, 3>& a) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

double norm(const std::array<double, 3>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void check_features(const structure& p, const std::string& features) {
    long long natoms = 0;
    for (long long c : p.counts) natoms += c;
    for (const std::string& f : words(features, ",")) {
        auto value = [&](const char* key, long long actual) {
            std::string k = std::string(key) + "=";
            if (f.rfind(k, 0) == 0 && std::to_string(actual) != f.substr(k.size()))
                mismatch("feature " + f + ", but the POSCAR has " + std::to_string(actual));
        };
        value("nspecies", static_cast<long long>(p.counts.size()));
        value("natoms", natoms);
        auto fact = [&](const char* key, bool actual) {
            if (f == key && !actual) mismatch(std::string("feature ") + key + " does not hold for the POSCAR");
        };
        fact("cartesian", p.cartesian);
        fact("direct", !p.cartesian);
        fact("selective", p.selective);
        fact("names-line", p.has_names);
        fact("no-names-line", !p.has_names);
        fact("negative-scale", p.scale < 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: corpus_check POSCAR STRU [FEATURES]\n";
        return 2;
    }
    structure p = read_poscar(argv[1]);
    if (argc > 3) check_features(p, argv[3]);
    double lattice_constant = 0;
    structure s = read_stru(argv[2], lattice_constant);

    if (s.labels != p.labels) {
        std::string a, b;
        for (auto& x : s.labels) a += "[" + x + "]";
        for (auto& x : p.labels) b += "[" + x + "]";
        mismatch("labels " + a + " instead of " + b);
    }
    if (s.counts != p.counts) mismatch("atom counts differ");
    if (s.cartesian != p.cartesian) mismatch("coordinate mode differs");

    // The cell in angstrom: STRU lattice constant times its vectors, against the
    // POSCAR's scale (or, when negative, the factor that gives the cell that volume)
    // times its vectors.
    double a0 = lattice_constant * bohr;
    double scale = p.scale;
    if (scale < 0) scale = std::cbrt(-p.scale / std::fabs(determinant(p.vectors)));
    std::array<std::array<double, 3>, 3> cell;
    for (std::size_t j = 0; j < 3; ++j) {
        double size = norm(p.vectors[j]);
        for (std::size_t i = 0; i < 3; ++i) {
            cell[j][i] = a0 * s.vectors[j][i];
            double want = scale * p.vectors[j][i];
            if (!agree(cell[j][i], want, scale * size))
                mismatch("lattice vector " + std::to_string(j + 1) + " component " + std::to_string(i + 1) + ": " +
                         str(cell[j][i]) + " A instead of " + str(want));
            if (!agree(s.vectors[j][i], p.vectors[j][i], size))
                mismatch("written vector " + std::to_string(j + 1) + " component " + std::to_string(i + 1) + ": " +
                         str(s.vectors[j][i]) + " instead of " + str(p.vectors[j][i]));
        }
    }
    if (p.scale < 0 && !agree(std::fabs(determinant(cell)), -p.scale, -p.scale))
        mismatch("cell volume " + str(std::fabs(determinant(cell))) + " instead of " + str(-p.scale));

    if (s.positions.size() != p.positions.size()) {
        mismatch("number of atoms differs");
    } else {
        for (std::size_t a = 0; a < p.positions.size(); ++a) {
            for (std::size_t i = 0; i < 3; ++i)
                if (!agree(s.positions[a][i], p.positions[a][i], std::fabs(p.positions[a][i])))
                    mismatch("atom " + std::to_string(a + 1) + " coordinate " + std::to_string(i + 1) + ": " +
                             str(s.positions[a][i]) + " instead of " + str(p.positions[a][i]));
            // Cartesian positions are the POSCAR's numbers exactly: the double each
            // decimal reads as, with 16 decimals (a zero without its sign).
            for (std::size_t i = 0; p.cartesian && p.one_factor && i < 3; ++i) {
                double v = 0;
                std::string t = p.texts[a][i];
                for (char& c : t)
                    if (c == 'd' || c == 'D') c = 'e';
                to_double(t, v);
                char b[64];
                std::snprintf(b, sizeof b, "%25.16f", v == 0 ? 0.0 : v);
                if (s.texts[a][i] != b)
                    mismatch("atom " + std::to_string(a + 1) + " coordinate " + std::to_string(i + 1) + " written as \"" +
                             s.texts[a][i] + "\", not as the POSCAR's " + p.texts[a][i]);
            }
            std::array<int, 3> want = p.selective ? p.flags[a] : std::array<int, 3>{1, 1, 1};
            if (s.flags[a] != want) mismatch("atom " + std::to_string(a + 1) + ": move flags differ");
        }
    }
    return mismatches == 0 ? 0 : 1;
}
