#pragma once

#include "core/operation_log.h"
#include "core/row_queue.h"
#include "core/time_text.h"
#include "monitor/change_rules.h"
#include "monitor/tree_watch.h"

#include <atomic>
#include <mutex>
#include <string>

// One watch of a folder tree as the window and the command both run it:
// the watching, the kind and type filter, the numbering and the daily log,
// all on the thread that runs Watch. The rows it hands out are kept,
// numbered and logged already; the page only shows them, the command only
// prints them.
class WatchSession {
public:
    // What the user may change while watching; taken at the next change.
    struct Settings {
        MonitorSwitches switches;
        bool log = true;
        // Past kAutoClearAbove rows the list is cleared: that row is logged
        // but not listed, and the next is numbered 1.
        bool autoClear = false;
    };
    static constexpr uint32_t kAutoClearAbove = 10000;

    // `folder` ends in "/"; the log goes to `logFolder`, stamped by `clock`.
    // With `fingerprints`, the SHA-256 of each file a 新增 or 修改 row names
    // follows it, once the file is closed after writing (kFingerprint rows,
    // neither numbered nor logged).
    WatchSession(std::string folder, WatchBackend backend, bool fingerprints, Settings settings,
                 std::string logFolder, Clock& clock);
    WatchSession(const WatchSession&) = delete;
    WatchSession& operator=(const WatchSession&) = delete;

    // Safe from any thread.
    void Change(const Settings& settings);
    // The list was cleared: the next change kept is numbered 1.
    void RestartNumbering();

    // Watches until `stop` or `wake` is raised or the folder goes, handing
    // the kept rows to `sink` and telling `notify` what the user or the
    // page has to know.
    void Watch(const platform::WakeUp& wake, RowSink& sink, const WatchedTree::Notify& notify,
               const std::atomic<bool>& stop);

    // Whether a row the session handed out is the one past the clearing
    // point: the list is cleared and the row not listed.
    static bool ClearsList(const ResultRow& row) { return row.serial > kAutoClearAbove; }

private:
    // On the watching thread: whether `row` is kept, numbered and logged.
    bool Keep(ResultRow& row);

    const std::string m_folder;
    const WatchBackend m_backend;
    const bool m_fingerprints;
    Clock& m_clock;
    OperationLog m_log;
    bool m_logFolderMade = false;

    std::mutex m_mutex;
    Settings m_settings;                // as last changed
    std::atomic<bool> m_changed {true}; // taken into m_inUse at the next change
    bool m_restart = false;

    Settings m_inUse; // the watching thread's copy
    ChangeNumbering m_numbering {m_inUse.switches};
};
