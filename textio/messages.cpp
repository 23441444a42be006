// The failure texts, one per failure number the program raises.
#include "textio/messages.hpp"

#include "textio/io_failure.hpp"

namespace textio::messages {

// Returns a view of a string literal, so it stays valid for the whole run and nothing is
// allocated. The placeholders are left unfilled: 24 gives the end-of-file text with %d for the
// unit still ahead of %s for the file.
std::string_view failure_text(int number) {
    switch (number) {
        case permission_denied: return "permission to access file denied, unit %d, file %s";
        case end_of_file: return "end-of-file during read, unit %d, file %s";
        case file_not_found: return "file not found, unit %d, file %s";
        case open_failure: return "open failure, unit %d, file %s";
        case write_error: return "error during write, unit %d, file %s";
        case read_error: return "error during read, unit %d, file %s";
        // The one text without placeholders, since running out of memory concerns no connection.
        case out_of_memory: return "insufficient virtual memory";
        case no_such_device: return "no such device, unit %d, file %s";
        case file_name_error: return "file name specification error, unit %d, file %s";
        case readonly_write: return "write to READONLY file, unit %d, file %s";
        case syntax_error: return "list-directed I/O syntax error, unit %d, file %s";
        case conversion_error: return "input conversion error, unit %d, file %s";
        // An unlisted number such as 25 gets a view whose data pointer is null, so test for empty
        // before using it as a C string.
        default: return {};
    }
}

}  // namespace textio::messages
