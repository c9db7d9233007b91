#pragma once

// What every bench shares: paired runs of our code and a reference taken in turn, their min and
// median, a user-space instruction counter, and the smoke mode CI runs (one short round, no
// figures worth reading).

#include <linux/perf_event.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace Bench {

constexpr int kPairedRounds = 7;

inline bool smoke(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--smoke") == 0)
            return true;
    return false;
}

// --rounds N sets the paired runs (the smoke mode takes one).
inline int rounds(int argc, char** argv)
{
    if (smoke(argc, argv))
        return 1;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0 && std::atoi(argv[i + 1]) > 0)
            return std::atoi(argv[i + 1]);
    return kPairedRounds;
}

struct Figures
{
    double min = 0;
    double median = 0;
};

inline Figures figures(std::vector<double> values)
{
    Figures f;
    if (values.empty())
        return f;
    std::sort(values.begin(), values.end());
    f.min = values.front();
    const size_t n = values.size();
    f.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return f;
}

// One figure's line: its name, min and median, and its unit or goal.
inline void printLine(const char* what, const std::vector<double>& values, const char* unit)
{
    const Figures f = figures(values);
    std::printf("  %-36s min %9.2f  median %9.2f %s\n", what, f.min, f.median, unit);
}

// Our run and the reference's, taken in turn, `count` times; each returns what it measured
// (milliseconds, instructions, bytes).
struct Paired
{
    Figures ours;
    Figures reference;
    Figures ratio; // of each pair
};

inline Paired paired(int count, const std::function<double()>& ours, const std::function<double()>& reference)
{
    std::vector<double> a, b, r;
    for (int i = 0; i < count; ++i) {
        const double x = ours();
        const double y = reference();
        a.push_back(x);
        b.push_back(y);
        r.push_back(y > 0 ? x / y : 0);
    }
    return {figures(a), figures(b), figures(r)};
}

inline void print(const char* what, const Paired& p, const char* unit, int count)
{
    std::printf("%-40s ours min %10.2f median %10.2f %s | reference min %10.2f median %10.2f %s\n", what,
                p.ours.min, p.ours.median, unit, p.reference.min, p.reference.median, unit);
    std::printf("%-40s ratio min %.3f median %.3f (%d paired runs)\n", what, p.ratio.min, p.ratio.median,
                count);
}

inline double millisecondsOf(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Instructions retired in user space by this thread, through the kernel's performance counters.
// Unavailable (in some containers and virtual machines) means the bench falls back to times.
class InstructionCounter
{
public:
    InstructionCounter()
    {
        perf_event_attr attr;
        std::memset(&attr, 0, sizeof(attr));
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof(attr);
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.disabled = 1;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        m_fd = int(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~InstructionCounter()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    InstructionCounter(const InstructionCounter&) = delete;
    InstructionCounter& operator=(const InstructionCounter&) = delete;

    bool available() const { return m_fd >= 0; }

    double count(const std::function<void()>& run) const
    {
        if (m_fd < 0)
            return 0;
        ioctl(m_fd, PERF_EVENT_IOC_RESET, 0);
        ioctl(m_fd, PERF_EVENT_IOC_ENABLE, 0);
        run();
        ioctl(m_fd, PERF_EVENT_IOC_DISABLE, 0);
        uint64_t value = 0;
        if (read(m_fd, &value, sizeof(value)) != sizeof(value))
            return 0;
        return double(value);
    }

private:
    int m_fd = -1;
};

// The machine's load when the figures were taken: they mean little on a busy machine.
// Keeps this process and every program it starts on the processor it runs on now: processors
// of a shared machine run at different speeds, and a pair is only fair on one of them.
inline void pinToOneProcessor()
{
    const int processor = sched_getcpu();
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor, &set);
    if (processor >= 0 && sched_setaffinity(0, sizeof(set), &set) == 0)
        std::printf("runs pinned to processor %d\n", processor);
}

inline void printLoad()
{
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("load average %.2f %.2f %.2f on %ld processors\n", load[0], load[1], load[2],
                    sysconf(_SC_NPROCESSORS_ONLN));
}

} // namespace Bench
