/*
 * Formats into a stack buffer first, and again straight into the string when that is too small.
 */
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/platform_internal.h"

namespace {

inline constexpr size_t FormatBufferSize = 1024;

}  // namespace

void FormatText(std::string& out, const char* format, va_list arguments) {
    char fixed[FormatBufferSize];
    va_list again;
    // The first vsnprintf uses up arguments; a second pass needs this copy.
    va_copy(again, arguments);
    const int length = std::vsnprintf(fixed, sizeof fixed, format, arguments);
    if (length < 0) {
        out.clear();
    } else if (static_cast<size_t>(length) < sizeof fixed) {
        out.assign(fixed, static_cast<size_t>(length));
    } else {
        // Room for the terminating zero: length 1024 takes 1025 bytes, then shrinks back.
        out.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<size_t>(length));
    }
    va_end(again);
}
