/*
 * Runs the change monitor page: the folder and check boxes become session settings, a WatchSession
 * runs on a worker thread, and its rows are listed newest first. The worker shares three objects
 * with the page: the session, a wake-up that ends its wait, and a Notices box. The worker queues
 * notices in that box and nudges the row sink, and OnRowsArrived then shows them on the page's
 * thread. Fingerprint rows are not listed; they are kept by row number for the details box.
 */
#include "monitor/monitor_page.h"

#include "core/display_text.h"
#include "core/file_services.h"
#include "core/name_filter.h"
#include "core/text_format.h"
#include "core/time_text.h"
#include "resources/presets.h"
#include "resources/resource_ids.h"
#include "ui/dialog_builder.h"
#include "ui/page_controls.h"
#include "ui/message_box.h"
#include "ui/preset_list.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>


using ui::BoxIcon;

namespace {

// ShowNotices also compares the status text with this to tell whether the first Watching notice
// has come yet.
const char* const kSettingUp = "正在建立监控..";
const char* const kPartial = "监控中..（部分文件夹未被监控：已达到系统允许监控的文件夹数）";

ResultListSetup Setup()
{
    using namespace res;
    return {
        .listId = IDC_MONITOR_LIST,
        .menuId = IDR_MENU_CHANGE,
        .openId = ID_CHANGE_OPEN,
        .detailsId = ID_CHANGE_DETAILS,
        .checkAllId = ID_CHANGE_CHECK_ALL,
        .invertId = ID_CHANGE_INVERT,
        .clearId = ID_CHANGE_CLEAR,
        .exportId = ID_CHANGE_EXPORT,
        .aboutId = ID_CHANGE_ABOUT,
        .sortable = false,
        .detailsIcon = BoxIcon::Warning,
        .exportFilters = "日志 (*.log)|*.log|所有文件(*.*)|*.*|",
        .exportExtension = ".log",
        .exportBottomUp = true, // the newest row is on top; the export writes the oldest first
        .startFields = {IDC_PATH},
        .columns = {{"ID", Qt::AlignRight, 40},
                    {"时间", Qt::AlignLeft, 60},
                    {"类型", Qt::AlignLeft, 40},
                    {"详细", Qt::AlignLeft, 300},
                    {"文件名", Qt::AlignLeft, 116},
                    {"进程", Qt::AlignLeft, 100}},
        .rowTarget = [](const ResultRow& row) {
            const std::string path(row.Path());
            return ResultListSetup::Target {path, PathExists(path, 1) == 1};
        },
    };
}

} // namespace

MonitorPage::MonitorPage(std::string logFolder) : ResultPage(Setup()), m_logFolder(std::move(logFolder))
{
}

MonitorPage::~MonitorPage()
{
    // Stops the worker before the members it was started from are destroyed.
    EndWatch();
}

void MonitorPage::SetUp()
{
    ResultPage::SetUp();
    Model().SetStandsOut([](const ResultRow& row) { return row.number == kScriptByWebAccount; });
    auto* typeList = FindControlAs<QComboBox>(this, res::IDC_FILTER_PRESETS);
    FillPresets(typeList, res::kFileTypePresets, true); // this list sorts its entries
    SetControlText(this, res::IDC_STATUS, "功能描述：监控指定目录的文件变化情况。");
    SetControlText(this, res::IDC_FILTER, "*.*");
    auto button = [this](int id) { return FindControlAs<QAbstractButton>(this, id); };
    // By default the four main kinds and auto-clear are ticked and other changes and logging are
    // not; Stop stays disabled until a watch starts.
    for (int id : {res::IDC_WATCH_ADD, res::IDC_WATCH_MODIFY, res::IDC_WATCH_DELETE, res::IDC_WATCH_RENAME,
                   res::IDC_AUTO_CLEAR})
        button(id)->setChecked(true);
    for (int id : {res::IDC_WATCH_OTHER, res::IDC_LOG})
        button(id)->setChecked(false);
    FindControl(this, res::IDC_STOP)->setEnabled(false);

    connect(button(res::IDC_START), &QAbstractButton::clicked, this, &MonitorPage::StartSearch);
    connect(button(res::IDC_STOP), &QAbstractButton::clicked, this, &MonitorPage::StopWatching);
    // The switches take effect at once, also while watching.
    for (int id : {res::IDC_WATCH_ADD, res::IDC_WATCH_MODIFY, res::IDC_WATCH_DELETE, res::IDC_WATCH_RENAME,
                   res::IDC_WATCH_OTHER, res::IDC_LOG, res::IDC_AUTO_CLEAR})
        connect(button(id), &QAbstractButton::clicked, this, &MonitorPage::OnSettingsChanged);
    connect(typeList, &QComboBox::activated, this, &MonitorPage::OnTypeChosen);
    connect(FindControlAs<QLineEdit>(this, res::IDC_FILTER), &QLineEdit::textChanged, this,
            &MonitorPage::OnSettingsChanged);
}

WatchSession::Settings MonitorPage::ReadSettings() const
{
    WatchSession::Settings settings;
    MonitorSwitches& switches = settings.switches;
    switches.m_add = IsChecked(this, res::IDC_WATCH_ADD);
    switches.m_modify = IsChecked(this, res::IDC_WATCH_MODIFY);
    switches.m_delete = IsChecked(this, res::IDC_WATCH_DELETE);
    switches.m_rename = IsChecked(this, res::IDC_WATCH_RENAME);
    switches.m_other = IsChecked(this, res::IDC_WATCH_OTHER);
    // The size/time filter's reduction; here a name part means no filter.
    const DerivedFilter derived = DeriveFilter(ControlText(this, res::IDC_FILTER));
    switches.m_filterOn = derived.m_extensionMatch;
    switches.m_filter = derived.m_match;
    settings.log = IsChecked(this, res::IDC_LOG);
    settings.autoClear = IsChecked(this, res::IDC_AUTO_CLEAR);
    return settings;
}

void MonitorPage::OnSettingsChanged()
{
    // Without a running session nothing is sent; the next Start reads the controls itself.
    if (m_session)
        m_session->Change(ReadSettings());
}

void MonitorPage::OnTypeChosen(int index)
{
    ApplyPreset(FindControlAs<QComboBox>(this, res::IDC_FILTER_PRESETS), index,
                FindControlAs<QLineEdit>(this, res::IDC_FILTER), "*.");
}

void MonitorPage::StartSearch()
{
    // A disabled Start button marks a running watch, so a second call returns without making a
    // second session.
    if (!FindControl(this, res::IDC_START)->isEnabled())
        return; // watching already
    std::string folder = FolderText();
    const std::string typed = folder;
    // Nothing on the file system: a folder that does not exist is the
    // watcher's to report.
    const std::optional<InputProblem> problem = CheckFolderField(folder, "路径不正确，请选择正确的路径！", false);
    // CheckFolderField may rewrite the folder text; the field is updated only when it did, and the
    // rewritten text stays even when a problem is then shown.
    if (folder != typed)
        SetFolderText(folder);
    if (problem) {
        ShowProblem(*problem);
        return;
    }
    // The worker's lambda copies the shared pointers to the session, wake-up and notices, so they
    // live until the worker ends even after EndWatch resets the page's own pointers.
    auto session = std::make_shared<WatchSession>(folder, m_backend, m_useFingerprints, ReadSettings(), m_logFolder,
                                                  ui::Ui());
    m_session = session;
    auto wake = std::make_shared<platform::WakeUp>();
    m_wake = wake;
    auto notices = std::make_shared<Notices>();
    m_notices = notices;
    StartWorker([session, wake, notices](const std::atomic<bool>& stop, RowSink& sink) {
        // This runs on the worker's thread. The two flags are atomics that WatchesInPlace and
        // WatchesWholeFileSystem read without the mutex, while the notice itself is queued under
        // it for ShowNotices.
        const auto notify = [notices, &sink](WatchNotice notice) {
            if (notice == WatchNotice::Watching)
                notices->watching = true;
            if (notice == WatchNotice::WholeFileSystem)
                notices->wholeFileSystem = true;
            {
                std::lock_guard lock(notices->mutex);
                notices->waiting.push_back(notice);
            }
            sink.Nudge(); // the page takes the news with the rows
        };
        session->Watch(*wake, sink, notify, stop);
    });
    FindControl(this, res::IDC_STOP)->setEnabled(true);
    FindControl(this, res::IDC_START)->setEnabled(false);
    FindControl(this, res::IDC_BROWSE)->setEnabled(false);
    // Reset so a limit met by an earlier watch does not carry into this one's status.
    m_partial = false;
    SetStatus(kSettingUp); // "监控中.." once every folder is watched
}

void MonitorPage::EndWatch()
{
    // Raised first so the watcher's wait for changes ends and the worker can see the stop.
    if (m_wake)
        m_wake->Raise();
    // Rows delivered while the worker stops still pass through OnRowsArrived; m_ending makes
    // ShowNotices skip their notices, so no box opens during the stop.
    m_ending = true;
    StopWorker();
    m_ending = false;
    m_wake.reset();
    m_notices.reset();
    m_session.reset();
}

void MonitorPage::StopWatching()
{
    EndWatchSaying("已停止监控。");
}

void MonitorPage::EndWatchSaying(const char* status)
{
    EndWatch();
    for (int id : {res::IDC_PATH, res::IDC_START, res::IDC_BROWSE})
        FindControl(this, id)->setEnabled(true);
    SetStatus(status);
}

void MonitorPage::OnRowsArrived(std::vector<ResultRow>&& rows)
{
    // Numbered, filtered and logged by the session already.
    std::vector<ResultRow> listed;
    const bool autoClear = IsChecked(this, res::IDC_AUTO_CLEAR);
    for (ResultRow& row : rows) {
        // Fingerprint rows are never listed; their text is kept by the serial of the row they
        // belong to, with the path, for the details box.
        if (row.kind == kFingerprint) {
            m_fingerprints[row.serial] = {row.Path(), std::string(FingerprintText(row))};
            continue;
        }
        // A clearing row empties the model, the fingerprints and the rows gathered so far in this
        // batch. For rows A, B, clear, C, only C is listed.
        if (autoClear && WatchSession::ClearsList(row)) {
            listed.clear();
            Model().Clear();
            m_fingerprints.clear();
            continue;
        }
        listed.push_back(std::move(row));
    }
    // Prepended so the newest rows sit on top; notices are then shown after the rows that arrived
    // with them.
    Model().PrependNumbered(std::move(listed));
    ShowNotices();
}

void MonitorPage::ShowNotices()
{
    if (m_ending || !m_notices)
        return;
    std::vector<WatchNotice> notices;
    {
        // The lock is held only to take the queue, so a message box shown below never keeps the
        // worker waiting on the mutex.
        std::lock_guard lock(m_notices->mutex);
        notices.swap(m_notices->waiting);
    }
    for (WatchNotice notice : notices) {
        switch (notice) {
        case WatchNotice::Watching:
            SetStatus(m_partial ? kPartial : "监控中..");
            break;
        case WatchNotice::FolderGone:
            // EndWatchSaying resets m_notices, so the loop stops here and any notices left in the
            // local vector are dropped.
            EndWatchSaying(NoticeText(notice));
            return;
        case WatchNotice::WatchLimit:
            // Said until Stop, not only in the box.
            m_partial = true;
            // While the status still reads as setting up it is left alone; the Watching notice
            // that follows picks kPartial through m_partial.
            if (ControlText(this, res::IDC_STATUS) != kSettingUp)
                SetStatus(kPartial);
            MessageBox(this, NoticeText(notice));
            break;
        case WatchNotice::WholeFileSystem:
            break; // asked through WatchesWholeFileSystem
        case WatchNotice::CannotOpen:
            MessageBox(this, NoticeText(notice));
            break;
        case WatchNotice::Overflow:
            MessageBox(this, NoticeText(notice));
            break;
        }
    }
}

void MonitorPage::ClearList()
{
    Model().Clear();
    m_fingerprints.clear();
    // Numbering restarts after a clearing, so a number can be given again; FingerprintDetails
    // guards against that by comparing paths.
    if (m_session)
        m_session->RestartNumbering();
}

std::string MonitorPage::ColumnText(const ResultRow& row, int column) const
{
    return ChangeColumnText(row, column);
}

namespace {

// What the details box adds of the process, where known: its program, its
// user and the user who logged in, its parents.
std::string ProcessDetails(const ResultRow& row)
{
    using Part = ResultRow::ProcessPart;
    std::string details;
    auto add = [&](const char* label, std::string_view text) {
        if (!text.empty())
            details += "\n\n" + std::string(label) + EscapeControls(text);
    };
    add("程序:", row.Process(Part::Executable));
    // The user line is added only when a uid is known, and shows the name followed by the uid in
    // parentheses.
    if (!row.Process(Part::Uid).empty())
        add("用户:", std::string(row.Process(Part::User)) + " (uid " + std::string(row.Process(Part::Uid)) + ")");
    if (!row.Process(Part::LoginUid).empty())
        add("登录用户:",
            std::string(row.Process(Part::LoginUser)) + " (uid " + std::string(row.Process(Part::LoginUid)) + ")");
    add("进程链:", row.Process(Part::Chain));
    return details;
}

} // namespace

std::string MonitorPage::DetailsText(int row) const
{
    const ResultRow& r = Model().Row(row);
    // Columns 0 to 5 are ID, time, kind, detail, file name and process. The file name passes
    // through CutAtCharacter with 259 and the detail with 519 before escaping.
    return "ID:" + ColumnText(r, 0) + "\n\n时间:" + ColumnText(r, 1) + "\n\n类型:" + ColumnText(r, 2)
        + "\n\n文件:" + EscapeControls(CutAtCharacter(ColumnText(r, 4), 259))
        + "\n\n备注:" + EscapeControls(CutAtCharacter(ColumnText(r, 3), 519))
        + (r.Process().empty() ? std::string() : "\n\n进程:" + ColumnText(r, 5)) + ProcessDetails(r)
        + FingerprintDetails(r);
}

std::string MonitorPage::FingerprintDetails(const ResultRow& row) const
{
    const auto known = m_fingerprints.find(row.serial);
    // The digest is shown only when the stored path equals the row's path, since the serial may
    // have belonged to a row from before a clearing.
    if (known == m_fingerprints.end() || known->second.first != row.Path())
        return {};
    return "\n\nSHA-256:" + known->second.second;
}

std::string MonitorPage::ExportHeader() const
{
    return kChangeExportHeader;
}

ResultPage::LineMaker MonitorPage::ExportLines() const
{
    // Each row with the day it was made on, not the day of the export.
    return ChangeExportLine;
}
