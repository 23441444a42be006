// The fatal diagnostic: the severe line, the system's text, the traceback block
#include "textio/diagnostics.hpp"

#include <cxxabi.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "textio/connections.hpp"
#include "textio/decimal_text.hpp"
#include "textio/messages.hpp"

namespace textio {

namespace {

constexpr std::size_t diagnostic_buffer = 16384;

// Fills "%i", "%d" and "%s" of a message text in order.
void append_filled(std::string& out, std::string_view text, long long number, int unit, std::string_view file) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size()) {
            char k = text[i + 1];
            if (k == 'i') { append_int(out, number); ++i; continue; }
            if (k == 'd') { append_int(out, unit); ++i; continue; }
            if (k == 's') { out += file; ++i; continue; }
        }
        out += text[i];
    }
}

// Left-aligned in width w, cut to w: the "%-w.ws" conversion.
void append_left(std::string& out, std::string_view s, std::size_t w) {
    s = s.substr(0, std::min(s.size(), w));
    out += s;
    out.append(w - s.size(), ' ');
}

// Right-aligned in width w, cut to w: the "%w.ws" conversion.
void append_right(std::string& out, std::string_view s, std::size_t w) {
    s = s.substr(0, std::min(s.size(), w));
    out.append(w - s.size(), ' ');
    out += s;
}

void append_hex16(std::string& out, std::uintptr_t v) {
    static const char hex[] = "0123456789ABCDEF";
    for (int shift = 60; shift >= 0; shift -= 4) out += hex[(v >> shift) & 0xF];
}

std::string frame_line(void* pc) {
    std::string image(messages::unknown);
    std::string routine(messages::unknown);
    Dl_info info{};
    if (::dladdr(pc, &info) != 0) {
        if (info.dli_fname != nullptr && *info.dli_fname != '\0') {
            const char* slash = std::strrchr(info.dli_fname, '/');
            image = slash ? slash + 1 : info.dli_fname;
        }
        if (info.dli_sname != nullptr) {
            int status = 0;
            char* plain = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
            routine = (status == 0 && plain) ? plain : info.dli_sname;
            std::free(plain);
            // The parameter list would crowd out the name in a 17-column field.
            if (auto paren = routine.find('('); paren != std::string::npos && paren > 0) routine.resize(paren);
            // Namespaces too: the 17 columns are better spent on the routine's own name.
            if (auto colons = routine.rfind("::"); colons != std::string::npos) routine.erase(0, colons + 2);
        }
    }
    std::string line;
    append_left(line, image, 17);
    line += "  ";
    append_hex16(line, reinterpret_cast<std::uintptr_t>(pc));
    line += "  ";
    append_left(line, routine, 17);
    line += "  ";
    append_right(line, messages::unknown, 10);
    line += "  ";
    line += messages::unknown;
    line += '\n';
    return line;
}

void write_stderr(std::string_view s) {
    while (!s.empty()) {
        ssize_t k = ::write(STDERR_FILENO, s.data(), s.size());
        if (k <= 0) return;  // the result is not checked further: the run ends anyway
        s.remove_prefix(static_cast<std::size_t>(k));
    }
}

}  // namespace

std::string format_diagnostic(const io_failure& f) {
    std::string out;
    if (f.system_error != 0) {
        out += messages::system_prefix;
        out += std::strerror(f.system_error);
        out += '\n';
    }
    std::string buf;
    buf.reserve(diagnostic_buffer);
    append_filled(buf, messages::severe_header, f.number, f.unit, f.file);
    append_filled(buf, messages::failure_text(f.number), f.number, f.unit, f.file);
    buf += '\n';
    append_left(buf, "Image", 19);
    append_left(buf, "PC", 18);
    append_left(buf, "Routine", 19);
    append_left(buf, "Line", 12);
    append_left(buf, "Source", 19);
    buf += '\n';
    if (f.trace.count < 0) {
        buf += messages::stack_terminated;
    } else {
        for (int i = 0; i < f.trace.count; ++i) {
            std::string line = frame_line(f.trace.frames[i]);
            if (buf.size() + line.size() + messages::stack_overflow.size() > diagnostic_buffer) {
                buf += messages::stack_overflow;
                break;
            }
            buf += line;
        }
    }
    // The handler's own line on where the failure happened, after the table.
    if (!f.where.empty()) {
        buf += f.where;
        buf += '\n';
    }
    out += buf;
    return out;
}

int fatal_io_diagnostic(const io_failure& f) {
    std::string text = format_diagnostic(f);
    // The system line, then the buffer, each in one write.
    std::size_t split = 0;
    if (f.system_error != 0) split = text.find('\n') + 1;
    if (split > 0) write_stderr(std::string_view(text).substr(0, split));
    write_stderr(std::string_view(text).substr(split));
    close_all(false);
    return f.number;
}

}  // namespace textio
