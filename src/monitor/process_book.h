#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

// What the change rows tell of the processes behind them: for each, the
// text the list shows ("1234 php-fpm (www-data)"), its program, its user and
// the user who logged in (through sudo and su), and its parents up to PID 1.
// A process is read once, known by its pid and start time, and kept; its
// parents are kept the same way.
class ProcessBook {
public:
    // The record of `pid` as a change row keeps it (ResultRow::ProcessPart);
    // Ended(pid) when the process ended before it could be read.
    const std::string& RecordOf(int pid);
    // The record of a process that has ended: "1234 已结束" and its pid.
    static std::string Ended(int pid);

private:
    struct Known {
        uint64_t started = 0;
        std::string record;
        std::string chain;   // "php-fpm 1234 ← php-fpm 800 ← systemd 1"
        std::string lineage; // itself and its parents: NUL, pid, NUL, name, each
    };
    const Known& Describe(int pid, int depth);

    std::unordered_map<int, Known> m_known;
};
