#pragma once

#include <functional>

// How much the peak memory (resident set) of a forked child grew while it ran work, in bytes;
// -1 when the child failed. The work runs in the child, so what it holds and frees never
// touches the test's own process, and the peak is the child's alone.
long long peakMemoryGrowth(const std::function<void()>& work);
