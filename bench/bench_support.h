#pragma once

#include "ui/interaction.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

// What the benchmarks share: timing, medians, and an interaction that
// answers without a window.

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

// Saves to `savePath`, answers Yes, keeps the last box's text.
class ScriptedUi : public ui::Interaction {
public:
    ui::BoxAnswer ShowMessage(QWidget*, const std::string& text, const std::string&, ui::BoxIcon,
                                    ui::BoxButtons) override
    {
        last = text;
        return ui::BoxAnswer::Yes;
    }
    void ShowMessageLater(QWidget*, const std::string& text, const std::string&, ui::BoxIcon,
                          ui::BoxButtons, std::function<void(ui::BoxAnswer)>) override
    {
        last = text;
    }
    std::optional<std::string> AskSavePath(QWidget*, const std::string&) override { return savePath; }
    std::optional<std::string> PickFolder(QWidget*, const std::string&, const std::string&) override { return {}; }
    int Open(const std::string&) override { return 0; }
    bool Reveal(const std::string&) override { return true; }
    int64_t Now() override { return std::time(nullptr); }
    void Sleep(int) override {}

    std::string savePath;
    std::string last;
};
