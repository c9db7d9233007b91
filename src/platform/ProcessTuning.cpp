#include "platform/ProcessTuning.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The C library's heap, set before anything allocates. Drawing a PDF page allocates and frees
// buffers of a few megabytes (the page's content and its compressed copy) once per page. Left to
// itself glibc hands each back to the system: above its mmap threshold by munmap, at the top of
// the heap by trimming it, and takes it again, faulting the pages in, on the next page. Each of
// the three settings alone is not enough: naming one threshold fixes all of them (the dynamic
// threshold stops), and a high mmap threshold with the default trim threshold moves the cost
// to trimming. Measured on a 100,000-row report written to PDF by a scheduled job: about 2.5x
// 2.5-3x faster with all three, peak memory unchanged (75 MB); a trim threshold of 16 MB was
// as slow as none. The heap keeps at most the trim threshold free.
void tuneHeap()
{
#if defined(__GLIBC__)
    constexpr int kMmapThreshold = 32 << 20; // the largest glibc takes on 64-bit systems
    constexpr int kTrimThreshold = 64 << 20;
    constexpr int kTopPad = 4 << 20;
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    mallopt(M_TOP_PAD, kTopPad);
#endif
}

// The local zone, read once. With TZ unset the C library checks /etc/localtime again on every
// local-time conversion (a stat and a lock for each date and time value a report reads); named
// as the same file, it reads it once. TZ set by the user is left as it is.
void readZoneOnce()
{
    if (std::getenv("TZ") == nullptr)
        setenv("TZ", ":/etc/localtime", 0);
}

} // namespace

void ProcessTuning::apply()
{
    tuneHeap();
    readZoneOnce();
}
