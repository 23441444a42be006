// Whether the first bytes of a file are those of a STRU: its first line that is
// neither blank nor only a comment starts with one of the six section keywords.
#pragma once
#include <cstdint>
#include <string_view>

namespace mod_stru {

enum class start_verdict : std::uint8_t { stru, other, undecided };

// `head` is the start of a file; `whole` when it is all of it. Undecided while
// every complete line of it is blank or a comment and more may follow.
start_verdict stru_start(std::string_view head, bool whole);

}  // namespace mod_stru
