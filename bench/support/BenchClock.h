// What every benchmark program here times with: the thread's own CPU clock (other work on a shared
// machine does not count against the code measured), the cost of reading that clock (subtracted from
// every timed call), quantiles of the timed calls, the median over Google Benchmark's repetitions,
// and the run of those repetitions itself.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace solvane_bench
{

// CPU time of the calling thread, in nanoseconds.
inline double ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e9 * double(t.tv_sec) + double(t.tv_nsec);
}

// The median cost of one reading of the thread clock, measured once.
inline double ClockCostNs()
{
    static const double cost = [] {
        std::vector<double> d(2001);
        for (double& x : d) {
            const double t0 = ThreadCpuNs();
            x = ThreadCpuNs() - t0;
        }
        std::nth_element(d.begin(), d.begin() + 1000, d.end());
        return d[1000];
    }();
    return cost;
}

// The q-quantile (0..1) of the values, the nearest rank; reorders them. 0 when there are none.
inline double Quantile(std::vector<double>& values, double q)
{
    if (values.empty()) return 0.0;
    const size_t k = std::min(values.size() - 1, size_t(q * double(values.size() - 1) + 0.5));
    std::nth_element(values.begin(), values.begin() + long(k), values.end());
    return values[k];
}

inline double Median(std::vector<double> values)
{
    return Quantile(values, 0.5);
}

// A figure of every run of one benchmark with the run's iteration count.
using Runs = std::vector<std::pair<int64_t, double>>;

// The median over the repetitions: Google Benchmark also calls a benchmark with small iteration counts
// while it works out how many to run; only the runs of the final count are repetitions.
inline double MedianOfRepetitions(const Runs& runs)
{
    int64_t most = 0;
    for (const auto& [iterations, value] : runs)
        most = std::max(most, iterations);
    std::vector<double> values;
    for (const auto& [iterations, value] : runs)
        if (iterations == most) values.push_back(value);
    return Median(values);
}

// Runs the registered benchmarks as medians of five repetitions in random interleaved order, unless
// the command line asks for other repetitions.
inline void RunInterleavedRepetitions(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    std::string reps = "--benchmark_repetitions=5",
                interleave = "--benchmark_enable_random_interleaving=true",
                aggregates = "--benchmark_report_aggregates_only=true";
    bool given = false;
    for (int i = 1; i < argc; ++i)
        given = given || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    if (!given) {
        args.push_back(reps.data());
        args.push_back(interleave.data());
        args.push_back(aggregates.data());
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

} // namespace solvane_bench
