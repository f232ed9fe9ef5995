/*
 * Runs a folder-tree search on a result page. LaunchWalk clears the list, gives the worker a fresh
 * progress record and starts a half-second timer whose ticks rebuild the status line from that
 * record. Either the worker's own end or StopSearch stops the timer, turns the search controls
 * back on and writes a summary from the same counters. While the folder is still being checked,
 * m_starting holds the pending call instead.
 */
#include "ui/search_page.h"

#include "core/display_text.h"
#include "core/file_services.h"
#include "core/text_format.h"
#include "resources/resource_ids.h"
#include "ui/dialog_builder.h"
#include "ui/message_box.h"

#include <QAbstractButton>

using ui::BoxButtons;
using ui::BoxIcon;

void SearchPage::SetUp()
{
    ResultPage::SetUp();
    // Two ticks a second. The counters are atomics read with load, so a tick needs no lock against
    // the walking thread.
    m_statusTimer.setInterval(500);
    connect(&m_statusTimer, &QTimer::timeout, this, &SearchPage::ShowProgress);
    connect(FindControlAs<QAbstractButton>(this, res::IDC_STOP), &QAbstractButton::clicked, this,
            &SearchPage::StopSearch);
}

void SearchPage::LaunchWalk(const std::string& folder, Walk walk)
{
    Model().Clear();
    // The lambda holds its own copy of the pointer, so the record lives as long as the walk that
    // writes into it, even after m_progress moves on to a later run.
    auto progress = std::make_shared<WalkProgress>();
    m_progress = progress;
    StartWorker([walk = std::move(walk), progress](const std::atomic<bool>& stop, RowSink& sink) {
        walk(stop, *progress, sink);
    });
    SetStatus(EscapeControls(folder));
    m_statusTimer.start();
    EnableSearchControls(false);
}

void SearchPage::EnableSearchControls(bool idle)
{
    for (int id : {res::IDC_PATH, res::IDC_START, res::IDC_BROWSE})
        FindControl(this, id)->setEnabled(idle);
    FindControl(this, res::IDC_STOP)->setEnabled(true);
}

std::string SearchPage::StatusCounts(const char* format) const
{
    // The format takes three integers in this order: folders scanned, files scanned, rows now
    // listed.
    return Format(format, static_cast<int>(m_progress->m_folders.load()), static_cast<int>(m_progress->m_files.load()),
                  Model().Count());
}

void SearchPage::ShowProgress()
{
    SetStatus(StatusCounts("已扫描文件夹%d个，文件%d个。找到:%d个,正在搜索:") + EscapeControls(m_progress->Current()));
}

void SearchPage::OnWorkerFinished()
{
    EnableSearchControls(true);
    m_statusTimer.stop();
    SetStatus(StatusCounts("查找完毕!一共扫描文件夹:%d个，文件%d个。发现符合要求的条目数:%d个。"));
}

void SearchPage::StopSearch()
{
    // No worker exists yet. Abandoning the pending check drops its result, so its launch step
    // never runs.
    if (m_starting) {
        Calls().Abandon(std::exchange(m_starting, 0));
        EnableSearchControls(true);
        return;
    }
    StopWorker();
    m_statusTimer.stop();
    EnableSearchControls(true);
    // If not a single file was scanned, the status line is left as it was and no summary box is
    // shown.
    if (m_progress->m_files.load() == 0)
        return;
    SetStatus(StatusCounts("已扫描文件夹%d个，文件%d个。找到:%d个。"));
    MessageBox(this, StatusCounts("一共扫描文件夹:%d个，文件%d个。\n\n发现符合要求的条目数:%d个。"), BoxButtons::Ok,
               BoxIcon::Information);
}
