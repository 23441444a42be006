// libFuzzer target: the whole conversion in-process on arbitrary POSCAR bytes.
//
// Each input is read from memory as POSCAR, converted into a private directory
// beside a STRU of known old content through the program's own catch sequence
// (velkorin/conversion/settle.hpp),
// and the outcome must be one of the documented kinds:
//   - success: STRU holds exactly the records the state calls for, every number
//     within half a unit of its 16th decimal of the value it stands for, and no
//     two atoms overlap;
//   - refusal: status 2-6 with its exact line, the condition it names holds, or
//     status 7 with a line of one of the layout refusals; STRU keeps its old
//     content;
//   - read failure: 24, 59 or 64 for POSCAR (unit 2, named POSCAR) or for an
//     in-memory line (unit -5), with the line that says where; 41 without unit,
//     or for a record over the bound on unit 2 with that line; STRU keeps its
//     old content.
// Anything else (a crash, a sanitizer report, a silent stop, a write failure, a
// memory blow-up caught by -rss_limit_mb/-malloc_limit_mb) aborts with a message.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "fills.hpp"
#include "crystal/overlap.hpp"
#include "mod_poscar/poscar.hpp"
#include "mod_poscar/refusals.hpp"
#include "crystal/crystal.hpp"
#include "textio/connections.hpp"
#include "textio/io_failure.hpp"
#include "textio/messages.hpp"
#include "textio/source.hpp"
#include "textio/stops.hpp"
#include "mod_stru/bohr.hpp"
#include "mod_stru/refusals.hpp"
#include "velkorin/conversion/fpmode.hpp"
#include "velkorin/conversion/run.hpp"
#include "velkorin/conversion/settle.hpp"
#include "velkorin/species/refusals.hpp"

namespace {

namespace mp = mod_poscar;

constexpr std::string_view old_stru = "STRU of an earlier run\n";
using mod_stru::bohr;

// The structure the input gives, read again in-process after the conversion:
// what the reader returned, or as far as it got.
mod_crystal::crystal st;
std::vector<double> st_pos, st_posca;  // its two forms of the positions
std::vector<std::int32_t> st_itype;

std::string work_dir;  // private directory of this process, the working directory
bool trace = false;    // VELKORIN_FUZZ_TRACE set: one line per input on the outcome

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "\n*** velkorin fuzz: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

void put_file(const char* name, const void* data, std::size_t size) {
    int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) fault(std::string("cannot create ") + name);
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t k = ::write(fd, p, size);
        if (k <= 0) fault(std::string("cannot write ") + name);
        p += k;
        size -= static_cast<std::size_t>(k);
    }
    ::close(fd);
}

std::string get_file(const char* name) {
    std::string s;
    int fd = ::open(name, O_RDONLY);
    if (fd < 0) return "<absent>";
    char buf[65536];
    ssize_t k;
    while ((k = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(k));
    ::close(fd);
    return s;
}

// posca = latt pos, component i summed as (Li1 p1 + Li2 p2) + Li3 p3: the
// positions the overlap test takes (for Cartesian input, those its fractional
// coordinates give back).
std::vector<double> cartesian_of_pos() {
    const auto& l = st.latt;
    std::vector<double> c(st_pos.size());
    for (std::size_t a = 0; 3 * a + 2 < st_pos.size(); ++a)
        for (int i = 1; i <= 3; ++i) {
            const double* p = &st_pos[3 * a];
            c[3 * a + i - 1] = (l[mod_crystal::idx(i, 1)] * p[0] + l[mod_crystal::idx(i, 2)] * p[1]) + l[mod_crystal::idx(i, 3)] * p[2];
        }
    return c;
}

bool overlap(const std::vector<double>& at, std::size_t i, std::size_t j) {
    for (int k = 0; k < 3; ++k) {
        double d = std::fabs(at[3 * i + k] - at[3 * j + k]);
        if (!(d < mod_crystal::overlap_tolerance)) return false;
    }
    return true;
}

// Plain all-pairs search, the reference for the reader's overlap test (inputs are
// small: -max_len keeps the atoms to a few thousand).
bool first_pair(std::size_t& fi, std::size_t& fj) {
    const std::vector<double> at = cartesian_of_pos();
    std::size_t n = at.size() / 3;
    if (n > 20000) fault("more atoms than the input size allows");
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (overlap(at, i, j)) {
                fi = i;
                fj = j;
                return true;
            }
    return false;
}

// Written without asterisks in 25 columns with 16 decimals; NaN and infinity
// fit no field (a field holds digits only).
bool fits(double v) { return std::isfinite(v) && (v == 0.0 || (v > -1e7 && v < 1e8)); }

// Negative and not zero under the run's floating-point mode: with denormals-are-
// zero a negative subnormal (read as -1-318, say) is a zero and gets no sign.
bool negative(double v) { return v < 0.0; }

std::string quote(std::string_view s) {
    std::string q = "\"";
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            q += static_cast<char>(c);
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02x", c);
            q += b;
        }
    }
    return q + "\"";
}

// Checks one 25-column field against the value it stands for.
void check_field(std::string_view f, double v, const char* what) {
    if (f.size() != 25) fault(std::string(what) + ": field of " + std::to_string(f.size()) + " columns");
    std::size_t b = f.find_first_not_of(' ');
    std::string_view t = b == std::string_view::npos ? std::string_view{} : f.substr(b);
    if (std::isnan(v)) {
        if (t != "NaN") fault(std::string(what) + ": NaN written as " + quote(f));
        return;
    }
    if (std::isinf(v)) {
        if (t != (v > 0 ? "Infinity" : "-Infinity")) fault(std::string(what) + ": infinity written as " + quote(f));
        return;
    }
    // [-]digits.16 digits, a minus sign exactly for negative values.
    bool minus = !t.empty() && t[0] == '-';
    std::string_view u = minus ? t.substr(1) : t;
    std::size_t dot = u.find('.');
    bool shape = dot != std::string_view::npos && dot >= 1 && u.size() - dot - 1 == 16 &&
                 (dot == 1 || u[0] != '0');
    for (std::size_t i = 0; shape && i < u.size(); ++i)
        if (i != dot && (u[i] < '0' || u[i] > '9')) shape = false;
    if (!shape) fault(std::string(what) + ": malformed field " + quote(f));
    if (minus != negative(v)) fault(std::string(what) + ": sign of " + quote(f));
    double back = std::strtod(std::string(t).c_str(), nullptr);
    double ulp = std::nextafter(std::fabs(back), std::numeric_limits<double>::infinity()) - std::fabs(back);
    if (!(std::fabs(back - v) <= 0.5e-16 * (1 + 1e-9) + ulp)) {
        char b[64];
        std::snprintf(b, sizeof b, "%.17g", v);
        fault(std::string(what) + ": " + quote(f) + " does not stand for " + b);
    }
}

bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

// The volume of the scaled lattice, by the cofactor rule, is a finite positive number.
bool good_volume() {
    const auto& a = st.latt;
    double c1x = a[4] * a[8] - a[5] * a[7], c1y = a[5] * a[6] - a[3] * a[8], c1z = a[3] * a[7] - a[4] * a[6];
    double v = std::fabs((a[0] * c1x + a[1] * c1y) + a[2] * c1z);
    return v > 0 && v < std::numeric_limits<double>::infinity();
}

// The state the reader leaves behind an accepted input: none of the conditions
// it refuses holds.
void check_state() {
    if (!good_volume()) fault("converted with a lattice volume that is not a finite positive number");
    if (st.nions <= 0) fault("converted without atoms");
    for (std::int32_t c : st.nitype)
        if (c < 0) fault("converted with a negative atom count");
    for (int k = 0; k < 9; ++k)
        if (!same(st.latt[k], st.acell[k] * st.alatt)) fault("latt is not alatt times acell");
    std::int64_t sum = 0;
    for (std::int32_t c : st.nitype) sum += c;
    if (sum != st.nions) fault("nions is not the sum of the counts");
    std::size_t n = static_cast<std::size_t>(st.nions);
    if (st_pos.size() != 3 * n || st_posca.size() != 3 * n || st_itype.size() != n)
        fault("position tables do not hold nions atoms");
    bool flags = st.l_select_dyn == mod_crystal::flag_true;
    if (flags ? st.dynmics.size() != 3 * n : !st.dynmics.empty())
        fault("move flags table does not match the selective-dynamics line");
    std::size_t atom = 0;
    for (std::size_t s = 0; s < st.nitype.size(); ++s)
        for (std::int32_t k = 0; k < st.nitype[s]; ++k, ++atom)
            if (st_itype[atom] != static_cast<std::int32_t>(s + 1)) fault("itype does not follow the species blocks");
    // Direct input: posca = latt pos. Cartesian: posca as read. The positions
    // written are finite numbers, as read.
    const bool cart = st.cartesian == mod_crystal::flag_true;
    const std::vector<double> back = cartesian_of_pos();
    for (std::size_t a = 0; a < n; ++a)
        for (int i = 0; i < 3; ++i) {
            if (!cart && !same(back[3 * a + i], st_posca[3 * a + i]))
                fault("posca of atom " + std::to_string(a + 1) + " is not latt pos");
            if (!std::isfinite((cart ? st_posca : st_pos)[3 * a + i]))
                fault("a position of atom " + std::to_string(a + 1) + " that is not a finite number");
        }
}

std::string label(std::size_t s) { return std::string(st.ele_name[s].data(), 2); }

// STRU after a successful run, record by record against the state.
void check_stru(const std::string& stru) {
    std::vector<std::string_view> rec;
    std::string_view rest = stru;
    if (!rest.empty() && rest.back() != '\n') fault("STRU does not end with a line feed");
    while (!rest.empty()) {
        std::size_t nl = rest.find('\n');
        rec.push_back(rest.substr(0, nl));
        rest.remove_prefix(nl + 1);
    }
    std::size_t r = 0;
    auto next = [&](const char* what) -> std::string_view {
        if (r >= rec.size()) fault(std::string("STRU ends before ") + what);
        return rec[r++];
    };
    auto expect = [&](std::string_view want, const char* what) {
        std::string_view got = next(what);
        if (got != want) fault(std::string(what) + ": " + quote(got) + " instead of " + quote(want));
    };
    if (st.ntype < 0) fault("negative ntype after success");
    std::size_t ntype = static_cast<std::size_t>(st.ntype);
    if (st.nitype.size() < ntype || st.ele_name.size() < ntype) fault("species tables shorter than ntype");

    expect("#STRU Generated by velkorin.", "header");
    expect("ATOMIC_SPECIES", "species keyword");
    for (std::size_t s = 0; s < ntype; ++s) expect(label(s) + "  1.00  ./", "species record");
    expect(" ", "separator");
    expect("NUMERICAL_ORBITAL", "orbital keyword");
    expect(" ", "separator");
    expect("LATTICE_CONSTANT", "lattice constant keyword");
    std::string_view lc = next("lattice constant");
    if (lc.size() != 47 || lc.substr(25) != "    # Angstrom to Bohr") fault("lattice constant record " + quote(lc));
    check_field(lc.substr(0, 25), st.alatt / bohr, "lattice constant");
    expect(" ", "separator");
    expect("LATTICE_VECTORS", "lattice vectors keyword");
    for (int j = 1; j <= 3; ++j) {
        std::string_view v = next("lattice vector");
        if (v.size() != 75) fault("lattice vector record " + quote(v));
        for (int i = 1; i <= 3; ++i)
            check_field(v.substr(25 * (i - 1), 25), st.acell[mod_crystal::idx(i, j)], "lattice vector");
    }
    expect(" ", "separator");
    expect("ATOMIC_POSITIONS", "positions keyword");
    bool cart = st.cartesian == mod_crystal::flag_true;
    expect(cart ? "Cartesian" : "Direct", "coordinate mode");
    expect(" ", "separator");

    const std::vector<double>& table = cart ? st_posca : st_pos;
    std::size_t atom = 0;
    for (std::size_t s = 0; s < ntype; ++s) {
        expect(label(s) + " #label", "species label");
        expect("0 #magnetism", "magnetism");
        expect(std::to_string(st.nitype[s]) + " #number of atoms", "atom count");
        for (std::int32_t k = 0; k < st.nitype[s]; ++k, ++atom) {
            if (3 * atom + 2 >= table.size()) fault("more atom records than positions");
            std::string_view a = next("atom record");
            if (a.size() != 87) fault("atom record " + quote(a));
            for (int i = 0; i < 3; ++i) check_field(a.substr(25 * i, 25), table[3 * atom + i], "position");
            std::string suffix = "  m  1  1  1";
            if (st.l_select_dyn == mod_crystal::flag_true) {
                if (3 * atom + 2 >= st.dynmics.size()) fault("flags missing for an atom");
                for (int i = 0; i < 3; ++i) suffix[5 + 3 * i] = st.dynmics[3 * atom + i] != 0 ? '1' : '0';
            }
            if (a.substr(75) != suffix) fault("move flags " + quote(a.substr(75)) + " instead of " + quote(suffix));
        }
    }
    if (r != rec.size()) fault("records after the last atom: " + quote(rec[r]));
    if (static_cast<std::int64_t>(atom) != st.nions) fault("atom records do not add up to nions");
}

void check_refusal(const textio::refusal& f) {
    namespace pr = mod_poscar::refusals;
    namespace vr = mod_stru::refusals;
    std::string want;
    if (f.status == pr::bad_lattice.status) {
        want = textio::refusal_line(pr::bad_lattice, {});
        if (good_volume()) fault("lattice refused with a finite positive volume");
    } else if (f.status == pr::overlap.status) {
        std::size_t i = 0, j = 0;
        if (!first_pair(i, j)) fault("overlap refused, but no two atoms overlap");
        want = textio::refusal_line(pr::overlap, {i + 1, j + 1});
    } else if (f.status == pr::negative_count.status) {
        std::size_t s = 0;
        while (s < st.nitype.size() && st.nitype[s] >= 0) ++s;
        if (s == st.nitype.size()) fault("negative count refused, but no count is negative");
        want = textio::refusal_line(pr::negative_count, {s + 1});
    } else if (f.status == vr::field_overflow.status) {
        bool all_fit = fits(st.alatt / bohr);
        for (double v : st.acell) all_fit = all_fit && fits(v);
        for (double v : st.cartesian == mod_crystal::flag_true ? st_posca : st_pos) all_fit = all_fit && fits(v);
        if (all_fit) fault("field overflow refused, but every value fits");
        want = textio::refusal_line(vr::field_overflow, {});
    } else if (f.status == pr::no_atoms.status) {
        for (std::int32_t c : st.nitype)
            if (c != 0) fault("no atoms refused with a non-zero count");
        want = textio::refusal_line(pr::no_atoms, {"POSCAR"});
    } else if (f.status == pr::not_plain_text.status) {
        for (const auto* r : {&pr::not_plain_text, &pr::scale_factors, &pr::factors_not_positive, &pr::names_and_counts,
                              &pr::not_a_count, &pr::not_a_mode, &pr::incomplete_lattice, &pr::incomplete_position})
            if (fills(r->format, f.line)) return;
        fault("layout refusal " + quote(f.line));
    } else {
        fault("refusal with status " + std::to_string(f.status));
    }
    if (f.line != want) fault("refusal " + std::to_string(f.status) + ": " + quote(f.line) + " instead of " + quote(want));
}

void check_failure(const textio::io_failure& f) {
    const bool where = f.where.rfind("velkorin: POSCAR line ", 0) == 0;
    if (f.number == textio::out_of_memory) {
        // A table that cannot grow names nothing; a record over the bound its line.
        const bool record = f.unit == mp::unit_poscar && f.file == "POSCAR" && where;
        if (!record && (f.unit != 0 || !f.file.empty() || !f.where.empty())) fault("41 with a unit or file");
        return;
    }
    if (!where) fault("read failure " + std::to_string(f.number) + " that does not say where: " + quote(f.where));
    if (f.number != textio::end_of_file && f.number != textio::syntax_error && f.number != textio::conversion_error)
        fault("failure " + std::to_string(f.number) + " on unit " + std::to_string(f.unit) + " " + f.file +
              " (system error " + std::to_string(f.system_error) + ")");
    if (f.system_error != 0) fault("read failure carrying a system error");
    bool file_unit = f.unit == mp::unit_poscar && f.file == "POSCAR";
    bool line_unit = f.unit == textio::unit_internal && f.file == textio::messages::internal_file;
    if (!file_unit && !line_unit) fault("failure " + std::to_string(f.number) + " names unit " +
                                        std::to_string(f.unit) + ", file " + quote(f.file));
    if (textio::messages::failure_text(f.number).empty()) fault("failure without text");
}

void remove_work_dir() {
    ::unlink((work_dir + "/STRU").c_str());
    ::rmdir(work_dir.c_str());
}

void read_state(std::string_view bytes) {
    st = {};
    mp::poscar_options o;
    o.unfinished = &st;
    bool read = false;
    try {
        st = mp::poscar(textio::memory_source(bytes, "POSCAR"), o);
        read = true;
    } catch (...) {
    }
    st_pos = st.pos();
    st_posca = st.posca();
    // Of the counts: only for a structure read whole (a refused one may declare billions).
    st_itype = read ? st.itype() : std::vector<std::int32_t>{};
    textio::close_all(false);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velkorin::set_floating_point_mode();
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/velkorin-fuzz-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) fault("mkdtemp failed");
    if (::chdir(tmpl.c_str()) != 0) fault("chdir failed");
    // The name the program records: the working directory as the system gives it.
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) fault("getcwd failed");
    work_dir = cwd;
    std::atexit(remove_work_dir);
    trace = std::getenv("VELKORIN_FUZZ_TRACE") != nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    put_file("STRU", old_stru.data(), old_stru.size());
    read_state(std::string_view(reinterpret_cast<const char*>(data), size));

    enum { converted, refused, failed } kind = converted;
    int number = 0, unit = 0;
    // The run's own catch sequence and closes, as the program settles a conversion.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const velkorin::settled s = velkorin::settle(textio::memory_source(bytes, "POSCAR"), "STRU", {}, false);
    switch (s.how) {
        case velkorin::settled::end::converted: break;
        case velkorin::settled::end::refused:
            kind = refused;
            number = s.refusal.status;
            check_refusal(s.refusal);
            break;
        case velkorin::settled::end::stopped: fault("silent stop: the run would end with status 0 and no STRU");
        case velkorin::settled::end::failed:
            kind = failed;
            number = s.failure.number;
            unit = s.failure.unit;
            // Out of memory outside the reader's tables is 41 naming nothing, as a table's is.
            check_failure(s.failure);
            break;
    }

    std::string stru = get_file("STRU");
    if (kind == converted) {
        check_state();
        check_stru(stru);
        std::size_t i, j;
        if (first_pair(i, j)) fault("converted with atoms " + std::to_string(i + 1) + " and " +
                                    std::to_string(j + 1) + " overlapping");
    } else if (stru != old_stru) {
        fault("STRU changed by a run that did not convert: " + quote(stru.substr(0, 200)));
    }
    if (trace) {
        if (kind == converted) std::fprintf(stderr, "converted: %zu atoms\n", st_posca.size() / 3);
        if (kind == refused) std::fprintf(stderr, "refused: status %d\n", number);
        if (kind == failed) std::fprintf(stderr, "failed: %d, unit %d\n", number, unit);
    }
    return 0;
}
