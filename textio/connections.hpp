// Connections: unit numbers bound to files or other sources, with the open
// rules, buffered record output, block-buffered record input and the
// end-of-run close.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textio/source.hpp"

namespace textio {

// ---- open rules (open_rules.cpp) ----

// Full path under which a relative name is recorded: working directory, "/", name
// ("./" in place of a working directory that cannot be found), of any length:
// opening uses the name as given.
std::string record_path(std::string_view name, int unit);

// The working directory with a slash after it, as record_path puts it before a
// relative name; found at the first call and kept ("./" while none is found).
const std::string& working_directory();

// True unless the name (links followed) does not exist.
bool file_exists(std::string_view name);

// Connects an output file: created with mode 0666 less the umask if missing; an
// existing file is opened without emptying and cut at the first record written.
// Refused for permission, it is retried read-only (its first write raises 47).
// A FIFO is opened for writing only and needs a reader already (else 42).
void connect_output(int unit, std::string_view name);

// Connects an output replaced whole: its records go to a new file in its
// directory (new_file_prefix and six characters), renamed over it at a clean
// close of the unit and removed at any other (new_files.hpp says when the
// output is written where it is instead, as above). Failures name the output,
// never the new file; a new file that cannot be made beside an existing output
// raises the open's failure; a refused rename raises 30.
void connect_output(int unit, std::string_view name, const char* new_file_prefix);

// Opens an existing file for reading; the descriptor, or raises with the
// recorded path.
int open_for_reading(int unit, const std::string& name, const std::string& path);

// Connects an output in memory: its records are appended to `into` as the
// unit's buffer is written out (at the latest at its close), so a writer can be
// run and its bytes checked in-process.
void connect_memory_output(int unit, std::string& into);

bool is_connected(int unit);

// ---- buffered output (record_output.cpp) ----

// Appends one record (the text and a line feed) to an output unit. Unit 6 is
// standard output, always connected.
void put_record(int unit, std::string_view text);

// For a record of n characters built in place: room for it at the end of the
// unit's output buffer (flushed first when full), or null when put_record must
// take it (the unit's first record, a refused write, a record longer than the
// buffer). end_record(n) then ends the record written in the room last given,
// appending its line feed; nothing else may come between.
char* record_room(int unit, std::size_t n);
void end_record(std::size_t n);

// Room for whole records of record_bytes each, line feeds included, at the end
// of the unit's output buffer (flushed first when not one fits): fit of them,
// at most `most`, or null as for record_room. end_records(bytes) then counts
// the bytes written in the room, line feeds and all.
char* records_room(int unit, std::size_t record_bytes, std::size_t most, std::size_t& fit);
void end_records(std::size_t bytes);

// ---- block input (block_input.cpp) ----

// The view returned by next_record stays valid until the next call for the same
// unit. Records end at a line feed; the carriage returns right before it are
// dropped; a last line without line feed is a record (its closing carriage
// returns dropped too). A record longer than 64 MiB raises 41 with the unit and
// the record's line.
struct input_file;
input_file& input_unit(int unit);
bool next_record(input_file& in, std::string_view& record);
int unit_of(const input_file& in);
const std::string& file_of(const input_file& in);

// Records taken from the unit so far, the bulk rows included: the line number
// of the last one.
std::uint64_t records_taken(const input_file& in);
std::uint64_t records_taken(int unit);

// The first n bytes of the unit's input (all of it when shorter), for a look
// before any record is read: of a regular file or bytes in memory; of a pipe or
// a stream, as many of them as its first read gives (it is not waited for). The
// view stays valid until the next read.
std::string_view input_start(int unit, std::size_t n);

// The complete records held from the read position on, a block read first when
// none is: one text of records that each end in a line feed (a CR before it is
// still there). Empty when only a last line without line feed, or nothing, is
// left; next_record takes that. pass_held(in, bytes, records) then moves the
// read position past the first bytes of it, that many whole records.
std::string_view held_records(input_file& in);
void pass_held(input_file& in, std::size_t bytes, std::size_t records);

// Bytes of the unit's input searched for line feeds so far: the work of cutting
// records, which stays in proportion to the input however long a record is.
std::uint64_t bytes_searched(int unit);

// ---- the table (connections.cpp) ----

// Flushes and closes one unit. Raises on a refused write, close or rename.
void close_unit(int unit);

// End-of-run close: flushes and closes every connection. With raise_errors the
// first refused write is raised after all connections are closed; without, write
// errors are ignored and outputs replaced whole keep their old content (the
// fatal path).
void close_all(bool raise_errors);

}  // namespace textio
