// Deterministic N-atom POSCAR generator for the whole-run benchmark.
//
//   gen_poscar N direct|cartesian-sd SEED > POSCAR   write the structure
//   gen_poscar --stru-size N direct|cartesian-sd      print the byte count of its STRU
//   gen_poscar --check                                self-test (layout, determinism, all pairs)
//
// Three species (Si, O, Ga) in a cubic-ish cell with a slight shear. Atoms sit one per cell of
// an m x m x m grid (m = ceil(cbrt N), 2 angstrom cells), jittered inside the middle half of
// their cell, and the cells are shuffled, so the file order says nothing about the geometry.
// Atoms in different cells are apart by at least about 0.94 angstrom along some axis, far above
// the 0.001 angstrom overlap tolerance. Own PRNG (splitmix64), no std distributions: the
// bytes depend on N, the variant and the seed only. Test equipment, not product code, so the
// 16-decimal numbers come from std::to_chars.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr double cell_edge = 2.0;  // angstrom per grid cell
constexpr std::array<const char*, 3> species_names{"Si", "O", "Ga"};

struct structure_args {  // what one structure is made from
    std::uint64_t n = 0;
    bool cartesian_sd = false;
    std::uint64_t seed = 0;
};

struct splitmix64 {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
    std::uint64_t below(std::uint64_t bound) {                            // [0, bound), unbiased
        const std::uint64_t limit = -bound % bound;
        for (;;) {
            const std::uint64_t r = next();
            if (r >= limit) return r % bound;
        }
    }
};

std::array<std::uint64_t, 3> species_counts(std::uint64_t n) {
    return {n - 2 * (n / 3), n / 3, n / 3};
}

std::uint64_t grid_side(std::uint64_t n) {
    std::uint64_t m = 1;
    while (m * m * m < n) ++m;
    return m;
}

// Lattice vectors (rows): edge m * cell_edge, with a few hundredths of an angstrom of shear.
std::array<std::array<double, 3>, 3> lattice(std::uint64_t m) {
    const double a = static_cast<double>(m) * cell_edge;
    return {{{a, 0.0, 0.0}, {0.013, a, 0.0}, {-0.011, 0.017, a}}};
}

void put_fixed16(std::string& out, double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 16);
    out.append(buf, r.ptr);
}

void put_uint(std::string& out, std::uint64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Writes the POSCAR through `sink` in pieces of about a megabyte.
void generate(const structure_args& a, const std::function<void(std::string_view)>& sink) {
    const std::uint64_t m = grid_side(a.n);
    const auto latt = lattice(m);
    const auto counts = species_counts(a.n);
    splitmix64 rng{a.seed};

    std::string out;
    out.reserve(2u << 20);
    out += "velkorin-bench N=";
    put_uint(out, a.n);
    out += a.cartesian_sd ? " cartesian-sd seed=" : " direct seed=";
    put_uint(out, a.seed);
    out += "\n   1.0000000000000000\n";
    for (const auto& v : latt) {
        for (double x : v) {
            out += "  ";
            put_fixed16(out, x);
        }
        out += '\n';
    }
    for (const char* s : species_names) (out += "   ") += s;
    out += '\n';
    for (std::uint64_t c : counts) {
        out += "   ";
        put_uint(out, c);
    }
    out += '\n';
    out += a.cartesian_sd ? "Selective dynamics\nCartesian\n" : "Direct\n";

    // Fisher-Yates over all grid cells; the first n are occupied.
    std::vector<std::uint32_t> cells(m * m * m);
    for (std::uint64_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<std::uint32_t>(i);
    for (std::uint64_t i = cells.size(); i > 1; --i) std::swap(cells[i - 1], cells[rng.below(i)]);

    const double md = static_cast<double>(m);
    for (std::uint64_t k = 0; k < a.n; ++k) {
        const std::uint64_t c = cells[k];
        const std::array<std::uint64_t, 3> idx{c % m, (c / m) % m, c / (m * m)};
        std::array<double, 3> f{};
        for (int j = 0; j < 3; ++j)
            f[j] = (static_cast<double>(idx[j]) + 0.25 + 0.5 * rng.unit()) / md;
        std::array<double, 3> x = f;
        if (a.cartesian_sd)
            for (int j = 0; j < 3; ++j) x[j] = f[0] * latt[0][j] + f[1] * latt[1][j] + f[2] * latt[2][j];
        for (double v : x) {
            out += "  ";
            put_fixed16(out, v);
        }
        if (a.cartesian_sd) {
            const std::uint64_t bits = rng.next();
            for (int j = 0; j < 3; ++j) out += (bits >> j) & 1 ? " T" : " F";
        }
        out += '\n';
        if (out.size() >= (1u << 20)) {
            sink(out);
            out.clear();
        }
    }
    sink(out);
}

std::uint64_t decimal_digits(std::uint64_t v) {
    std::uint64_t d = 1;
    while (v >= 10) v /= 10, ++d;
    return d;
}

// Bytes of the STRU for the given species counts: the fixed records, then per species its
// label, magnetism and count records and 88 bytes per atom (every record with its LF).
std::uint64_t stru_size(const std::vector<std::uint64_t>& counts, bool cartesian) {
    std::uint64_t bytes = 29 + 15;                         // header, ATOMIC_SPECIES
    bytes += 13 * counts.size();                           // "Si  1.00  ./"
    bytes += 2 + 18 + 2 + 17 + 48 + 2 + 16 + 3 * 76 + 2 + 17;  // up to ATOMIC_POSITIONS
    bytes += (cartesian ? 10 : 7) + 2;                     // mode record, separator
    for (std::uint64_t c : counts) bytes += 10 + 13 + decimal_digits(c) + 18 + 88 * c;
    return bytes;
}

std::uint64_t stru_size(const structure_args& a) {
    const auto c = species_counts(a.n);
    return stru_size({c.begin(), c.end()}, a.cartesian_sd);
}

// ---- self-test -------------------------------------------------------------------------

int failures = 0;

void expect(bool ok, const std::string& what) {
    if (!ok) {
        ++failures;
        std::fprintf(stderr, "gen_poscar --check: FAILED: %s\n", what.c_str());
    }
}

std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == sep) {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> w;
    for (auto piece : split(line, ' '))
        if (!piece.empty()) w.push_back(piece);
    return w;
}

bool is_real(std::string_view w, double& v) {
    const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
    return r.ec == std::errc{} && r.ptr == w.data() + w.size();
}

bool is_count(std::string_view w, std::uint64_t& v) {
    const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
    return r.ec == std::errc{} && r.ptr == w.data() + w.size();
}

// Reads back what the converter's reader will see, independently of the generator's code:
// title, scale, three lattice records, a name line (first character not a digit), a counts
// line, optional "S..." line, the mode line and exactly n position records.
void check_layout_and_pairs(const structure_args& a, const std::string& text) {
    const std::string tag = std::string(a.cartesian_sd ? "cartesian-sd" : "direct") + " N=" + std::to_string(a.n);
    expect(!text.empty() && text.back() == '\n', tag + ": last record ends with LF");
    auto lines = split(text, '\n');
    lines.pop_back();  // after the final LF
    const std::size_t head = a.cartesian_sd ? 9 : 8;
    expect(lines.size() == head + a.n, tag + ": record count");
    if (lines.size() != head + a.n) return;
    for (auto l : lines) expect(l.size() < 256 && l.find_first_of("\t\r,/'\"*") == std::string_view::npos,
                                tag + ": plain records");

    expect(!lines[0].empty() && lines[0][0] != ' ', tag + ": title is one leading word");
    double scale = 0;
    expect(words(lines[1]).size() == 1 && is_real(words(lines[1])[0], scale) && scale == 1.0, tag + ": scale");
    double L[3][3];
    for (int r = 0; r < 3; ++r) {
        auto w = words(lines[2 + r]);
        expect(w.size() == 3, tag + ": lattice record has three values");
        for (int j = 0; j < 3 && j < static_cast<int>(w.size()); ++j)
            expect(is_real(w[j], L[r][j]), tag + ": lattice value");
    }
    const double det = L[0][0] * (L[1][1] * L[2][2] - L[1][2] * L[2][1]) -
                       L[0][1] * (L[1][0] * L[2][2] - L[1][2] * L[2][0]) +
                       L[0][2] * (L[1][0] * L[2][1] - L[1][1] * L[2][0]);
    expect(det > 1.0, tag + ": lattice has positive volume");

    const auto names = words(lines[5]);
    expect(names.size() == 3 && !(names[0][0] >= '0' && names[0][0] <= '9'), tag + ": name line");
    for (auto nm : names) expect(nm.size() <= 2, tag + ": names fit two characters");
    const auto cw = words(lines[6]);
    std::vector<std::uint64_t> counts;
    std::uint64_t sum = 0;
    for (auto w : cw) {
        std::uint64_t c = 0;
        expect(is_count(w, c), tag + ": count is an integer");
        counts.push_back(c);
        sum += c;
    }
    expect(counts.size() == 3 && sum == a.n, tag + ": three counts summing to N");
    if (a.cartesian_sd) {
        expect(lines[7][0] == 'S', tag + ": selective-dynamics record starts with S");
        expect(lines[8][0] == 'C', tag + ": mode record declares Cartesian");
    } else {
        expect(lines[7][0] == 'D', tag + ": mode record declares fractional and is no S record");
    }

    std::vector<std::array<double, 3>> cart;
    cart.reserve(a.n);
    for (std::size_t i = head; i < lines.size(); ++i) {
        const auto w = words(lines[i]);
        expect(w.size() == (a.cartesian_sd ? 6u : 3u), tag + ": position record fields");
        if (w.size() < 3) return;
        std::array<double, 3> p{};
        for (int j = 0; j < 3; ++j) {
            expect(is_real(w[j], p[j]), tag + ": position value");
            const auto dot = w[j].find('.');
            expect(dot != std::string_view::npos && w[j].size() - dot - 1 == 16, tag + ": 16 decimals");
            if (!a.cartesian_sd) expect(p[j] > 0.0 && p[j] < 1.0, tag + ": fractional inside the cell");
        }
        for (std::size_t j = 3; j < w.size(); ++j) expect(w[j] == "T" || w[j] == "F", tag + ": flag is T or F");
        if (!a.cartesian_sd) p = {p[0] * L[0][0] + p[1] * L[1][0] + p[2] * L[2][0],
                                  p[0] * L[0][1] + p[1] * L[1][1] + p[2] * L[2][1],
                                  p[0] * L[0][2] + p[1] * L[1][2] + p[2] * L[2][2]};
        cart.push_back(p);
    }

    // All pairs: smallest distance, and smallest largest-axis difference (the overlap test
    // compares every axis with 0.001 angstrom).
    double min_dist2 = INFINITY, min_axis = INFINITY;
    for (std::size_t i = 0; i < cart.size(); ++i)
        for (std::size_t j = i + 1; j < cart.size(); ++j) {
            double d2 = 0, axis = 0;
            for (int k = 0; k < 3; ++k) {
                const double d = std::fabs(cart[i][k] - cart[j][k]);
                d2 += d * d;
                axis = std::fmax(axis, d);
            }
            min_dist2 = std::fmin(min_dist2, d2);
            min_axis = std::fmin(min_axis, axis);
        }
    expect(std::sqrt(min_dist2) >= 0.5, tag + ": no two atoms closer than 0.5 angstrom");
    expect(min_axis >= 0.5, tag + ": every pair apart by 0.5 angstrom on some axis");
    std::printf("%-28s %zu pairs, closest %.4f A, smallest largest-axis gap %.4f A, STRU %llu bytes\n",
                (tag + ":").c_str(), cart.size() * (cart.size() - 1) / 2, std::sqrt(min_dist2), min_axis,
                static_cast<unsigned long long>(stru_size({counts.begin(), counts.end()}, a.cartesian_sd)));
}

std::string generate_text(const structure_args& a) {
    std::string text;
    generate(a, [&](std::string_view piece) { text += piece; });
    return text;
}

int self_check() {
    // The worked two-atom STRU (B and N, Direct) is 26 records, 691 bytes.
    expect(stru_size({1, 1}, false) == 691, "STRU size of the two-atom example");
    for (bool sd : {false, true}) {
        const structure_args a{1000, sd, 1};
        const std::string text = generate_text(a);
        check_layout_and_pairs(a, text);
        expect(generate_text(a) == text, "same seed gives the same bytes");
        expect(generate_text({1000, sd, 2}) != text, "another seed gives other positions");
    }
    for (std::uint64_t n : {1, 2, 3, 7, 27, 28}) {  // small and exact-cube sizes, empty species
        check_layout_and_pairs({n, false, 5}, generate_text({n, false, 5}));
        check_layout_and_pairs({n, true, 5}, generate_text({n, true, 5}));
    }
    // Direct records are 61 bytes each, so 10^6 atoms make about 61 MB.
    const std::string d = generate_text({1000, false, 1});
    expect(d.size() - d.find("Direct\n") - 7 == 61 * 1000, "61-byte direct position records");
    std::printf("gen_poscar --check: %s\n", failures ? "FAILED" : "ok");
    return failures ? 1 : 0;
}

[[noreturn]] void usage() {
    std::fputs("usage: gen_poscar N direct|cartesian-sd SEED > POSCAR\n"
               "       gen_poscar --stru-size N direct|cartesian-sd\n"
               "       gen_poscar --check\n",
               stderr);
    std::exit(2);
}

std::uint64_t parse_uint(const char* s) {
    std::uint64_t v = 0;
    const auto r = std::from_chars(s, s + std::strlen(s), v);
    if (r.ec != std::errc{} || *r.ptr != '\0') usage();
    return v;
}

bool parse_variant(const char* s) {
    if (std::strcmp(s, "direct") == 0) return false;
    if (std::strcmp(s, "cartesian-sd") == 0) return true;
    usage();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--check") == 0) return self_check();
    if (argc == 4 && std::strcmp(argv[1], "--stru-size") == 0) {
        const structure_args a{parse_uint(argv[2]), parse_variant(argv[3]), 0};
        if (a.n < 1) usage();
        std::printf("%llu\n", static_cast<unsigned long long>(stru_size(a)));
        return 0;
    }
    if (argc != 4) usage();
    const structure_args a{parse_uint(argv[1]), parse_variant(argv[2]), parse_uint(argv[3])};
    if (a.n < 1 || a.n > 100'000'000) usage();
    bool ok = true;
    generate(a, [&](std::string_view piece) {
        ok = ok && std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
    });
    if (!ok || std::fflush(stdout) != 0) {
        std::perror("gen_poscar: write");
        return 1;
    }
    return 0;
}
