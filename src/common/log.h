#pragma once

#include <string>

// The operation log: one GBK file a day in the folder "log" beside the
// program, named by the day ("2020-3-5.log"), a line per call, stamped.
// Each line is opened, appended and closed on its own, so the file is
// complete at every moment for whoever reads it.
class CLog {
public:
    // `folder` ends in "/"; by default the folder "log/" beside the program.
    explicit CLog(std::string folder = DefaultFolder());
    virtual ~CLog() = default;

    // Appends stamp, tab and `text` (and a line end with `bNewLine`) to the
    // day's file. Without `bAllowRepeat` a text equal to the previous one
    // is skipped. 1 when written or skipped, 0 when the file did not take
    // it; nothing is reported.
    int Write(const std::string& text, bool bNewLine, bool bAllowRepeat);
    const std::string& Folder() const { return m_strFolder; }

    static std::string DefaultFolder();

private:
    std::string m_strLastLine;
    std::string m_strFolder;
};

extern CLog g_log;
