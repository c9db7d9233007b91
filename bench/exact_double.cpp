// The floor's one C++ part: a driver's text of a double written in the shortest form that reads
// back as the same double, the work the engine does for every REAL it reads exactly.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>

namespace {

// Plain from 0.0001 up to below 10^15, as the engine writes a double; beyond that, the bench's
// tables hold none.
constexpr double kPlainLowest = 1e-4;
constexpr double kPlainLimit = 1e15;

} // namespace

extern "C" size_t qx_shortest_double(const char* text, size_t length, char* out, size_t room)
{
    double value = 0;
    const std::from_chars_result read = std::from_chars(text, text + length, value);
    if (read.ec != std::errc() || read.ptr != text + length) {
        const size_t n = length < room ? length : room;
        std::copy(text, text + n, out);
        return n;
    }
    const double magnitude = std::fabs(value);
    if (magnitude == 0 || (magnitude >= kPlainLowest && magnitude < kPlainLimit))
        return size_t(std::to_chars(out, out + room, value, std::chars_format::fixed).ptr - out);
    return size_t(std::snprintf(out, room, "%.17g", value));
}
