// Which layout an input is read in, from its first lines: a regular file looked
// at in place, standard input by reading its start and giving those bytes to
// the reader afterwards.
#pragma once
#include <string>

#include "textio/source.hpp"
#include "velkorin/input/gzip_source.hpp"

namespace velkorin {

// True when the file is a regular file (plain or gzipped) whose first line that
// is neither blank nor a comment starts with a STRU section keyword. Anything
// that cannot be looked at without taking its bytes (a FIFO, a device), or
// opened, is not: the reader reports it as for any input.
bool file_reads_as_stru(const std::string& path);

// The same for standard input. Its first bytes are read (decompressed when they
// are gzip) and held; standard_input_source gives them first. Called at most once.
bool standard_input_reads_as_stru();

// Standard input as a source: after standard_input_reads_as_stru, the held bytes
// first, then the rest through gz (which takes over the decompression); else
// through gz from the start. gz must outlive the read; release(gz) afterwards.
textio::source standard_input_source(gzip_input& gz, std::string name);

}  // namespace velkorin
