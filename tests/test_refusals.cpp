// Refusal lines from their table entries: placeholders filled in order, the
// status carried by the thrown refusal.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "mod_poscar/refusals.hpp"
#include "textio/stops.hpp"
#include "velkorin/species/refusals.hpp"

namespace {

// Refusal lines are checked at two levels: refusal_line() on made-up templates here, then refuse()
// on the real table entries, whose thrown status and line must match. The second test therefore
// breaks whenever the wording or status of an entry changes.
TEST(Refusals, PlaceholdersAreFilledInOrderAndTheRestOfTheTextKept) {
    // Only %d and %s take arguments. In bare, the lone percent sign and %x stay as text and 7 goes
    // to the %d after them; with no arguments, the placeholders themselves remain.
    const textio::refusal_text two{9, "a %d b %s c"}, bare{9, "100% and %x, %d"}, none{9, "%d and %s"};
    const struct {
        std::string line, want;
    } cases[] = {
        {textio::refusal_line(two, {-42, "x y"}), "a -42 b x y c"},
        {textio::refusal_line(two, {0, ""}), "a 0 b  c"},
        {textio::refusal_line(bare, {7}), "100% and %x, 7"},
        {textio::refusal_line(none, {}), "%d and %s"},
        {textio::refusal_line(none, {-9223372036854775807LL - 1, "t"}), "-9223372036854775808 and t"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.line, c.want);
}

TEST(Refusals, EachTableEntryThrowsItsStatusAndFullLine) {
    namespace pr = mod_poscar::refusals;
    const struct {
        int status;
        std::string line;
    } want[] = {
        {1, "Error: file = POSCAR is not found, ABORTING!"},
        {2, "   ERROR in lattice cell. Stop!!!"},
        {3, "   ERROR: atoms 2 and 11 overlap. Stop!!!"},
        {4, "   ERROR: negative atom count for species 3. Stop!!!"},
        {5, "   ERROR: a value does not fit its field in STRU. Stop!!!"},
        {6, "   ERROR: no atoms in POSCAR. Stop!!!"},
    };
    // Entry k must raise what want[k] describes, so both lists change together. Lambdas without
    // captures convert to plain function pointers, which lets one array hold calls with different
    // arguments.
    void (*raise[])() = {
        [] { textio::refuse(pr::not_found, "POSCAR"); },
        [] { textio::refuse(pr::bad_lattice); },
        [] { textio::refuse(pr::overlap, std::size_t{2}, 11); },
        [] { textio::refuse(pr::negative_count, 3); },
        [] { textio::refuse(velkorin::refusals::field_overflow); },
        [] { textio::refuse(pr::no_atoms, "POSCAR"); },
    };
    for (std::size_t k = 0; k < std::size(want); ++k) {
        try {
            raise[k]();
            // Reached only if refuse() returns, which would otherwise pass unnoticed.
            ADD_FAILURE() << "no refusal for " << want[k].status;
        } catch (const textio::refusal& r) {
            EXPECT_EQ(r.status, want[k].status);
            EXPECT_EQ(r.line, want[k].line);
        }
    }
}

}  // namespace
