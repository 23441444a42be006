// The source an input is read from: the file as it is, or decompressed when its
// bytes begin with the gzip magic; standard input through the same adapter.
#pragma once
#include "textio/source.hpp"
#include "velkorin/input/gzip_source.hpp"
#include "velkorin/input/input.hpp"

namespace velkorin {

// The default ./POSCAR is read as it always was, with no look at its bytes.
// gz must outlive the read; release(gz) afterwards.
textio::source source_for(const input& in, gzip_input& gz);

}  // namespace velkorin
