#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

// What the benchmarks share: timing and medians. The interaction that
// answers without a window is the tests' FakeUi.

using BenchClock = std::chrono::steady_clock;

inline double SecondsSince(BenchClock::time_point start)
{
    return std::chrono::duration<double>(BenchClock::now() - start).count();
}

// Runs a shell command and gives the seconds it took; says so when it
// failed.
inline double TimeCommand(const std::string& command)
{
    const auto start = BenchClock::now();
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "failed: %s\n", command.c_str());
    return SecondsSince(start);
}

// find(1) listing the files of `root` with what the size/time walk reads.
inline double TimeFind(const std::string& root)
{
    return TimeCommand("find '" + root + "' -type f -printf '%s %T@ %p\\n' > /dev/null");
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
