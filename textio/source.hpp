// Where an input unit's bytes come from: a file, an open descriptor, bytes in
// memory or a stream of pulled bytes. Every kind goes through the same record
// and block code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace textio {

struct source {
    enum class kind : std::uint8_t { file, descriptor, memory, stream };
    kind from = kind::file;
    // file: the name to open (relative to the working directory or absolute);
    // descriptor or stream: the file the bytes come from, if any, for diagnostics.
    std::string path;
    int fd = -1;             // descriptor: an open descriptor, read from; textio does not close it
    std::string_view bytes;  // memory: the whole input; must outlive the read
    // stream: bytes pulled like read(2): returns bytes given, 0 at the end, -1 with errno set on failure.
    long (*pull)(void* context, char* buffer, std::size_t n) = nullptr;
    void* context = nullptr;
    std::string name;  // how texts name the input: "POSCAR", "runs/a/CONTCAR", "standard input"
};

source file_source(std::string path);  // name = path
source descriptor_source(int fd, std::string name);
source memory_source(std::string_view bytes, std::string name);
source stream_source(long (*pull)(void*, char*, std::size_t), void* context, std::string name);

// Connects the source as an input unit. A file is opened for reading (it must
// exist) and recorded under its full path; the other kinds are recorded under
// the full path of the file they come from, or else under their name.
void connect_input(int unit, const source& s);

// Bytes the unit's source holds: the size of a regular file or descriptor, the
// length of bytes in memory; 0 when unknown (a pipe, a stream).
std::uint64_t input_size(int unit);

}  // namespace textio
