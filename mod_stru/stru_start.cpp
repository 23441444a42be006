// The look at a file's first lines that tells a STRU from a POSCAR.
#include "mod_stru/stru_start.hpp"

#include "mod_stru/stru_words.hpp"

namespace mod_stru {

start_verdict stru_start(std::string_view head, bool whole) {
    std::size_t at = 0;
    while (at < head.size()) {
        const std::size_t end = head.find('\n', at);
        // An unfinished last line may be cut inside a word: ATOMIC_SPE would be judged `other`
        // although ATOMIC_SPECIES follows.
        if (end == std::string_view::npos && !whole) return start_verdict::undecided;
        const std::string_view line = head.substr(at, end == std::string_view::npos ? head.npos : end - at);
        std::size_t from = 0;
        const std::string_view word = next_word(without_comment(line), from);
        if (!word.empty()) {
            const std::optional<section> s = section_of(word);
            return s && *s != section::other ? start_verdict::stru : start_verdict::other;
        }
        // Needed for a blank last line without a newline: npos + 1 wraps to 0 and the loop would
        // start over for ever.
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    // An empty head ends here too.
    return whole ? start_verdict::other : start_verdict::undecided;
}

}  // namespace mod_stru
