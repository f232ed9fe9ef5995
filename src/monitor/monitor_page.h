#pragma once

#include "monitor/tree_watch.h"
#include "monitor/watch_session.h"
#include "ui/result_page.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

// The change monitor page: a folder watched live, its changes listed
// newest first, filtered by kind and type, optionally logged.
class MonitorPage : public ResultPage {
    Q_OBJECT
public:
    // Changes are logged in `logFolder` while "记录日志" is ticked.
    explicit MonitorPage(std::string logFolder);
    ~MonitorPage() override;

    void StartSearch() override;
    void StopWatching();
    // Every folder the watched tree held at Start is watched.
    bool WatchesInPlace() const { return m_notices && m_notices->watching; }
    // The file systems are watched whole (and rows name the process).
    bool WatchesWholeFileSystem() const { return m_notices && m_notices->wholeFileSystem; }
    // How the next Start watches; the best the system allows unless asked.
    void UseBackend(WatchBackend backend) { m_backend = backend; }
    // Whether the files of 新增 and 修改 rows get their SHA-256 (on unless
    // told; a benchmark weighs what it costs).
    void UseFingerprints(bool on) { m_useFingerprints = on; }

protected:
    void SetUp() override;
    std::string ColumnText(const ResultRow& row, int column) const override;
    std::string DetailsText(int row) const override;
    // The fingerprint of the file `row` names, once it came.
    std::string FingerprintDetails(const ResultRow& row) const;
    std::string ExportHeader() const override;
    LineMaker ExportLines() const override;
    void OnRowsArrived(std::vector<ResultRow>&& rows) override;
    void ClearList() override;

private:
    // Ends the watch without waiting on a watcher that does not answer; the
    // rows it made are listed.
    void EndWatch();
    // Ends the watch, makes the page idle and shows `status`.
    void EndWatchSaying(const char* status);
    // What the check boxes and the type say now.
    WatchSession::Settings ReadSettings() const;
    void OnSettingsChanged();
    void OnTypeChosen(int index);
    void ShowNotices();

    const std::string m_logFolder;
    std::shared_ptr<WatchSession> m_session; // the running watch's
    WatchBackend m_backend = WatchBackend::Automatic;
    bool m_useFingerprints = true;
    // The fingerprints of the listed rows, by their numbers, with the path
    // each was worked out for (a number is given again after a clearing).
    std::unordered_map<uint32_t, std::pair<std::string, std::string>> m_fingerprints;
    std::shared_ptr<platform::WakeUp> m_wake; // ends the running watch's wait
    bool m_ending = false;      // no boxes while the watch is being ended
    bool m_partial = false;     // the watch limit kept some folders unwatched
    // What the running watch has to tell, shown on this thread; each watch
    // has its own, so one left behind reaches nobody.
    struct Notices {
        std::mutex mutex;
        std::vector<WatchNotice> waiting;
        std::atomic<bool> watching {false}; // the folders there at the start are watched
        std::atomic<bool> wholeFileSystem {false};
    };
    std::shared_ptr<Notices> m_notices;
};
