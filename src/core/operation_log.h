#pragma once

#include "core/time_text.h"

#include <cstdint>
#include <optional>
#include <string>

// The operation log: one GBK file a day in its folder, named by the day
// ("2020-3-5.log"), a line per call, stamped. The folder is made 0750 and
// the files 0640, owned by the group adm when root writes them, as
// Debian keeps logs: the names logged are not for every local user. Each line is opened, appended
// and closed on its own, so the file is complete at every moment for
// whoever reads it.
class OperationLog {
public:
    // `folder` ends in "/"; the day and the stamps are read from `clock`.
    OperationLog(std::string folder, Clock& clock);

    // Appends stamp, tab and `text` (and a line end with `newLine`) to the
    // day's file. Without `allowRepeat` a text equal to the previous one is
    // skipped. 1 when written or skipped, 0 when the file did not take it;
    // nothing is reported.
    int Write(const std::string& text, bool newLine, bool allowRepeat);
    const std::string& Folder() const { return m_folder; }
    // Makes the folder, and any missing above it, as the files are made:
    // readable by the owner and the group only (root's by the group adm).
    void MakeFolder();

    // Where the daily logs go: "log/" beside the program in its build
    // folder; once installed /var/log/veskor-lumivo/ for root, else
    // veskor-lumivo/log/ in the user's state folder.
    static std::string DefaultFolder();

private:
    std::string m_lastLine;
    std::string m_folder;
    Clock& m_clock;
    std::optional<uint32_t> m_group; // of the folder and the files made
};
