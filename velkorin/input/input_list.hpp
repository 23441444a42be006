// The --files-from list: read from a file or a stream and split into entries,
// with the faults that make it a usage error.
#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velkorin {

// What is wrong with a list's entries, if anything.
enum class list_fault : std::uint8_t { none, empty_name, long_name };

// The longest entry: the system opens no longer path.
inline constexpr std::size_t longest_list_entry = PATH_MAX - 1;

// The entries of a list's bytes, appended to entries. NUL-separated when the
// bytes hold a NUL (an empty entry is a fault; one NUL may end the list), else
// one per line (a CR before the line feed dropped, empty lines skipped). An
// entry longer than longest_list_entry is a fault.
list_fault split_list(std::string_view bytes, std::vector<std::string>& entries);

// The entries of the list FILE ("-": standard input). Raises usage_error when
// it cannot be read, holds a fault (found as soon as the bytes read so far show
// it: a stream need not end), or memory runs out while it is read.
std::vector<std::string> read_list(const std::string& list);

}  // namespace velkorin
