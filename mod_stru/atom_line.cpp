// Atom lines: the plain form in one pass, and every form by the word rules.
#include "mod_stru/atom_line.hpp"

#include <cstddef>

#include "crystal/input_text.hpp"
#include "mod_stru/refusals.hpp"

namespace mod_stru {

namespace {

const char* skip_blanks(const char* p, const char* end) {
    while (p != end && is_word_blank(*p)) ++p;
    return p;
}

// A 0 or 1 alone at p, then a blank or the end: its value; -1 otherwise.
int plain_flag(const char* p, const char* end) {
    if (p == end || (*p != '0' && *p != '1')) return -1;
    if (p + 1 != end && !is_word_blank(p[1])) return -1;
    return *p - '0';
}

// The numbers after one keyword: the words up to the next atom keyword, as
// long as the keyword still needs one or they begin like a number (so that
// `m 1 1 1 fix` ends at fix, `mag nan` takes nan and `sc 1 2 3 4` four).
struct keyword_values {
    std::string_view words[3];
    std::size_t count = 0;
};

keyword_values values_after(std::string_view text, std::size_t& at, std::size_t least) {
    keyword_values v;
    for (;;) {
        std::size_t next = at;
        const std::string_view w = next_word(text, next);
        if (w.empty() || atom_keyword_of(w) != atom_keyword::none) return v;
        if (v.count >= least && !mod_crystal::begins_like_number(w)) return v;
        if (v.count < 3) v.words[v.count] = w;
        ++v.count;
        at = next;
    }
}

// How many numbers a keyword takes: exactly `most`, or 1 as well when one_too.
struct keyword_shape {
    std::size_t most;
    bool one_too;
};

keyword_shape shape_of(atom_keyword k) {
    switch (k) {
        case atom_keyword::move:
        case atom_keyword::velocity: return {3, false};
        case atom_keyword::angle1:
        case atom_keyword::angle2: return {1, false};
        default: return {3, true};  // mag, lambda, sc
    }
}

std::vector<atom_numbers>& list_of(atom_keyword k, stru_file& out) {
    switch (k) {
        case atom_keyword::velocity: return out.velocities;
        case atom_keyword::moment: return out.moments;
        case atom_keyword::angle1: return out.angle1;
        case atom_keyword::angle2: return out.angle2;
        case atom_keyword::lambda: return out.lambdas;
        default: return out.constraints;
    }
}

// One keyword (as written) and its numbers.
void take_keyword(const line_reader& r, std::string_view keyword, atom_keyword k, const keyword_values& v,
                  std::uint64_t atom, std::uint8_t* moves, stru_file& out) {
    if (k == atom_keyword::move) {
        // Every word is checked as a flag before the count is.
        for (std::size_t i = 0; i < v.count && i < 3; ++i)
            if (v.words[i] != "0" && v.words[i] != "1")
                textio::refuse(refusals::not_a_flag, quoted(v.words[i]), r.line, r.name);
    }
    atom_numbers a;
    a.atom = atom;
    a.count = static_cast<std::uint32_t>(v.count);
    if (k != atom_keyword::move)
        for (std::size_t i = 0; i < v.count && i < 3; ++i) a.values[i] = r.number(v.words[i]);
    const keyword_shape s = shape_of(k);
    if (v.count != s.most && !(s.one_too && v.count == 1))
        textio::refuse(refusals::keyword_numbers, r.line, r.name, keyword, v.count);
    if (k == atom_keyword::move) {
        for (std::size_t i = 0; i < 3; ++i) moves[i] = v.words[i] == "1" ? 1 : 0;
        return;
    }
    list_of(k, out).push_back(a);
}

}  // namespace

bool plain_atom_line(std::string_view record, double* position, std::uint8_t* moves) {
    const char* p = record.data();
    const char* const end = p + record.size();
    for (int k = 0; k < 3; ++k) {
        p = skip_blanks(p, end);
        if (p == end) return false;
        p = textio::plain_decimal(word_classes.c, p, end, position[k]);
        if (p == nullptr) return false;
    }
    p = skip_blanks(p, end);
    if (p == end) {
        moves[0] = moves[1] = moves[2] = 1;
        return true;
    }
    if (*p == 'm') {
        if (p + 1 == end || !is_word_blank(p[1])) return false;
        p = skip_blanks(p + 1, end);
    }
    for (int k = 0; k < 3; ++k) {
        const int f = plain_flag(p, end);
        if (f < 0) return false;
        moves[k] = static_cast<std::uint8_t>(f);
        p = skip_blanks(p + 1, end);
    }
    return p == end;
}

void read_atom_line(const line_reader& r, std::uint64_t atom, double* position, std::uint8_t* moves, stru_file& out) {
    const std::string_view text = r.text;
    std::size_t at = 0;
    for (int k = 0; k < 3; ++k) {
        const std::string_view w = next_word(text, at);
        if (w.empty()) textio::refuse(refusals::incomplete_position, r.line, r.name, r.now.k, r.now.n, quoted(r.now.text));
        position[k] = r.number(w);
    }
    moves[0] = moves[1] = moves[2] = 1;
    unsigned seen = 0;
    std::size_t next = at;
    std::string_view w = next_word(text, next);
    // Flags right after the coordinates, without m.
    if (!w.empty() && atom_keyword_of(w) == atom_keyword::none) {
        if (!mod_crystal::begins_like_number(w)) textio::refuse(refusals::not_a_keyword, quoted(w), r.line, r.name);
        take_keyword(r, "m", atom_keyword::move, values_after(text, at, 3), atom, moves, out);
        seen |= 1u << static_cast<unsigned>(atom_keyword::move);
    }
    for (;;) {
        w = next_word(text, at);
        if (w.empty()) return;
        const atom_keyword k = atom_keyword_of(w);
        if (k == atom_keyword::none) textio::refuse(refusals::not_a_keyword, quoted(w), r.line, r.name);
        const unsigned bit = 1u << static_cast<unsigned>(k);
        if ((seen & bit) != 0) textio::refuse(refusals::keyword_twice, r.line, r.name, w);
        seen |= bit;
        const keyword_shape shape = shape_of(k);
        take_keyword(r, w, k, values_after(text, at, shape.one_too ? 1 : shape.most), atom, moves, out);
    }
}

}  // namespace mod_stru
