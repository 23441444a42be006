// Memory hints on the atom tables: whatever the system does with them, the
// contents stay.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "crystal/table_memory.hpp"

namespace {

TEST(TableMemory, LargePageAdviceKeepsTheContents) {
    std::vector<std::uint8_t> v(std::size_t{9} << 20);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint8_t>(i * 31);
    mod_crystal::prepare_table(v.data() + 3, v.size() - 5);
    bool same = true;
    for (std::size_t i = 0; i < v.size(); ++i) same = same && v[i] == static_cast<std::uint8_t>(i * 31);
    EXPECT_TRUE(same);
}

}  // namespace
