// Connections: unit numbers bound to files, with the open rules, buffered
// record output, block-buffered record input and the end-of-run close.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace textio {

// Full path under which a relative name is recorded: working directory, "/", name
// ("./" in place of a working directory that cannot be found). Over 4096
// characters raises 43.
std::string record_path(std::string_view name, int unit);

// True unless the name (links followed) does not exist.
bool file_exists(std::string_view name);

// Connects an output file: created with mode 0666 less the umask if missing; an
// existing file is opened without emptying and cut at the first record written.
// Refused for permission, it is retried read-only (its first write raises 47).
void connect_output(int unit, std::string_view name);

// Connects an existing file for sequential reading.
void connect_input(int unit, std::string_view name);

bool is_connected(int unit);

// Recorded path of a connected unit (for diagnostics).
const std::string& connection_file(int unit);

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

// A full output buffer handed out to be written while the next one is filled.
struct buffer_out {
    int unit = 0;
    int fd = -1;
    const char* data = nullptr;
    std::size_t bytes = 0;
};

// Room for whole records of record_bytes each, line feeds included, at the end
// of the unit's output buffer: fit of them, at most `most`, or null as for
// record_room. When not one fits, the buffer is flushed first; or, given out,
// it is handed out there instead and the room given in the unit's second
// buffer. end_records(bytes) then counts the bytes written in the room, line
// feeds and all. A buffer handed out is written by write_out, which never
// raises (any thread may run it; 0 or the errno of the refused write), then
// settled by end_out on the caller's thread, before the next call for the
// unit: a refused write is raised there, as a flush raises it.
char* records_room(int unit, std::size_t record_bytes, std::size_t most, std::size_t& fit, buffer_out* out = nullptr);
void end_records(std::size_t bytes);
int write_out(const buffer_out& b) noexcept;
void end_out(const buffer_out& b, int error);

// Input side. The view returned by next_record stays valid until the next call
// for the same unit. Records end at a line feed; one carriage return before it
// is dropped; a last line without line feed is a record.
struct input_file;
input_file& input_unit(int unit);
bool next_record(input_file& in, std::string_view& record);
int unit_of(const input_file& in);

// The complete records held from the read position on, a block read first when
// none is: one text of records that each end in a line feed (a CR before it is
// still there). Empty when only a last line without line feed, or nothing, is
// left; next_record takes that. pass_held(in, bytes) then moves the read
// position past the first bytes of it, a whole number of records.
std::string_view held_records(input_file& in);
void pass_held(input_file& in, std::size_t bytes);

// Reading ahead while the held records are being read: begin_ahead(in, held)
// copies the partial record after them to the unit's second buffer and says
// whether there is more to read. read_ahead then reads the next block behind
// it, on any thread (it never raises, and touches nothing of the held
// records), and returns the complete records of that buffer. take_ahead(in,
// consumed), back on the reader's thread and in place of pass_held, moves past
// `consumed` bytes of the held records and joins what was read ahead to what
// is left; the records read_ahead returned are then the held ones when
// nothing was left. A refused read is raised when the reader comes to the
// data it would have given.
bool begin_ahead(input_file& in, std::string_view held);
std::string_view read_ahead(input_file& in) noexcept;
void take_ahead(input_file& in, std::size_t consumed);
const std::string& file_of(const input_file& in);

// Bytes of records the bulk row reader takes on the calling thread before it
// splits a block over the workers again (its own bookkeeping, kept per unit).
std::size_t& serial_bytes(input_file& in);

// Flushes and closes one unit. Raises on a refused write.
void close_unit(int unit);

// End-of-run close: flushes and closes every connection. With raise_errors the
// first refused write is raised after all connections are closed; without, write
// errors are ignored (the fatal path).
void close_all(bool raise_errors);

}  // namespace textio
