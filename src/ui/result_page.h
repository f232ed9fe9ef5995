#pragma once

#include "core/input_problem.h"
#include "ui/background_calls.h"
#include "ui/interaction.h"
#include "ui/result_model.h"
#include "ui/row_feed.h"
#include "ui/tool_page.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ResultView;

// What sets one page's result list apart from another's.
struct ResultListSetup {
    int listId;
    int menuId;
    int openId, detailsId, checkAllId, invertId, clearId, exportId, aboutId;
    bool sortable;
    ui::BoxIcon detailsIcon;
    const char* exportFilters;   // "文本 (*.txt)|*.txt|所有文件(*.*)|*.*|"
    const char* exportExtension; // ".txt"
    bool exportBottomUp;          // the export writes the last row first
    std::vector<int> startFields; // Enter in one of these starts the page
    std::vector<ResultColumn> columns;
    // What a row stands for, to open or reveal; may look at the file
    // system, so it runs off the user-interface thread.
    struct Target {
        std::string path;
        bool isFolder;
        int error = 0; // it cannot be opened: why
    };
    Target (*rowTarget)(const ResultRow& row);
};

// The behaviour every tool page's result list shares: the list and its
// menu, checking, clearing, opening a row's folder, details, sorting,
// export, a folder dropped on the page, "浏览..", Enter and Escape, and
// the hand-over of rows from the page's worker.
class ResultPage : public ToolPage {
    Q_OBJECT
public:
    explicit ResultPage(ResultListSetup setup);

    void OnEnterKey(QWidget* focus) override;
    // The maker's page that "关于我们(&A)" opens.
    void SetHomePage(std::string url) { m_homePage = std::move(url); }

    ResultModel& Model() { return *m_model; }
    const ResultModel& Model() const { return *m_model; }
    ResultView* View() const { return m_view; }
    // Runs a command of the page's menu, as choosing it does.
    void RunCommand(int commandId);
    // The rows selected, in list order.
    std::vector<int> SelectedRows() const;
    bool IsWorking() const { return m_feed.IsRunning(); }
    // The page's job runs, or something it does waits on the file system.
    bool IsBusy() const { return IsWorking() || m_calls.Busy(); }

    void OpenFolder();
    void ShowDetails();
    void Export();
    void Browse();
    // A file or folder dropped on the page fills its folder field.
    void DropPath(const std::string& path);

protected:
    void SetUp() override;

    virtual void StartSearch() = 0;
    // The column texts of a row; names as their raw bytes.
    virtual std::string ColumnText(const ResultRow& row, int column) const = 0;
    virtual std::string DetailsText(int row) const = 0;
    virtual std::string ExportHeader() const = 0;
    // How the export writes a row, as a line ending in "\n"; called on
    // other threads, so it holds what it needs, never the page.
    using LineMaker = std::function<std::string(const ResultRow& row)>;
    virtual LineMaker ExportLines() const = 0;
    // Commands of the page's own beyond the shared ones.
    virtual void RunPageCommand(int) {}
    // A folder row's folder could not be opened.
    virtual void OnOpenFolderFailed(const std::string&, int) {}
    // The worker has ended by itself and its rows are all in the list.
    virtual void OnWorkerFinished() {}
    // Rows from the worker reach the list; by default appended as they are.
    virtual void OnRowsArrived(std::vector<ResultRow>&& rows);
    // "清空列表(&C)".
    virtual void ClearList();

    // Shows `text` on the page's status line.
    void SetStatus(const std::string& text);
    // The folder field's text, and a new one for it.
    std::string FolderText() const;
    void SetFolderText(const std::string& folder);
    // Shows what is wrong with what was typed, in a box.
    void ShowProblem(const InputProblem& problem);
    // What the page does that may wait on the file system.
    BackgroundCalls& Calls() { return m_calls; }

    // The page's background job and the hand-over of its rows (RowFeed):
    // they reach OnRowsArrived, and OnWorkerFinished once the job ended.
    // The job hands its rows to its sink and owns everything else it uses.
    bool StartWorker(RowFeed::Job job) { return m_feed.Start(std::move(job)); }
    // Stops the job without waiting on one that does not answer; the rows
    // it found so far are listed before this returns, and nothing of that
    // run comes after.
    void StopWorker() { m_feed.Stop(); }

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void WriteExport(const std::string& path);
    void ShowContextMenu(const QPoint& position);
    void OnHeaderClicked(int column);

    ResultListSetup m_setup;
    std::string m_homePage;
    ResultModel* m_model = nullptr;
    ResultView* m_view = nullptr;
    RowFeed m_feed;
    BackgroundCalls m_calls {this};
    int m_sortColumn = 0;
    bool m_sortDescending = false;
};
