#include "monitor/monitor_page.h"

#include "core/display_text.h"
#include "core/file_services.h"
#include "core/name_filter.h"
#include "core/text_format.h"
#include "core/time_text.h"
#include "platform/file_write.h"
#include "resources/presets.h"
#include "resources/resource_ids.h"
#include "ui/dialog_builder.h"
#include "ui/field_exchange.h"
#include "ui/message_box.h"
#include "ui/preset_list.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>


using ui::BoxIcon;

namespace {

const char* const kSettingUp = "正在建立监控..";
const char* const kPartial = "监控中..（部分文件夹未被监控：已达到系统允许监控的文件夹数）";

constexpr int kAutoClearAbove = 10000;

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
    };
}

} // namespace

MonitorPage::MonitorPage(OperationLog& log) : ResultPage(Setup()), m_log(log)
{
}

MonitorPage::~MonitorPage()
{
    EndWatch();
}

void MonitorPage::SetUp()
{
    ResultPage::SetUp();
    m_status = "功能描述：监控指定目录的文件变化情况。";
    m_filterText = "*.*";
    auto* typeList = FindControlAs<QComboBox>(this, res::IDC_FILTER_PRESETS);
    FillPresets(typeList, res::kFileTypePresets, true); // this list sorts its entries
    ExchangeFields(false);
    UpdateTypeFilter();
    FindControl(this, res::IDC_STOP)->setEnabled(false);
    platform::MakeFolder(m_log.Folder());

    auto button = [this](int id) { return FindControlAs<QAbstractButton>(this, id); };
    connect(button(res::IDC_START), &QAbstractButton::clicked, this, &MonitorPage::StartSearch);
    connect(button(res::IDC_STOP), &QAbstractButton::clicked, this, &MonitorPage::StopWatching);
    // The switches take effect at once, also while watching.
    for (int id : {res::IDC_WATCH_ADD, res::IDC_WATCH_MODIFY, res::IDC_WATCH_DELETE, res::IDC_WATCH_RENAME,
                   res::IDC_WATCH_OTHER, res::IDC_LOG, res::IDC_AUTO_CLEAR})
        connect(button(id), &QAbstractButton::clicked, this, [this] { ExchangeFields(true); });
    connect(typeList, &QComboBox::activated, this, &MonitorPage::OnTypeChosen);
    connect(FindControlAs<QLineEdit>(this, res::IDC_FILTER), &QLineEdit::textChanged, this, [this] {
        FieldExchange(this, true).Text(res::IDC_FILTER, m_filterText);
        UpdateTypeFilter();
    });
}

bool MonitorPage::ExchangeFields(bool save)
{
    FieldExchange dx(this, save);
    dx.Text(res::IDC_PATH, m_path);
    dx.Text(res::IDC_FILTER, m_filterText);
    dx.Check(res::IDC_WATCH_ADD, m_switches.m_add);
    dx.Check(res::IDC_WATCH_MODIFY, m_switches.m_modify);
    dx.Check(res::IDC_WATCH_DELETE, m_switches.m_delete);
    dx.Check(res::IDC_WATCH_RENAME, m_switches.m_rename);
    dx.Check(res::IDC_WATCH_OTHER, m_switches.m_other);
    dx.Check(res::IDC_AUTO_CLEAR, m_autoClear);
    dx.Check(res::IDC_LOG, m_logChanges);
    dx.Text(res::IDC_STATUS, m_status);
    return dx.Ok();
}

void MonitorPage::UpdateTypeFilter()
{
    // The size/time filter's reduction; here a name part means no filter.
    const DerivedFilter derived = DeriveFilter(m_filterText);
    m_switches.m_filterOn = derived.m_extensionMatch;
    m_switches.m_filter = derived.m_match;
}

void MonitorPage::OnTypeChosen(int index)
{
    ApplyPreset(FindControlAs<QComboBox>(this, res::IDC_FILTER_PRESETS), index,
                FindControlAs<QLineEdit>(this, res::IDC_FILTER), "*.");
}

void MonitorPage::StartSearch()
{
    if (!FindControl(this, res::IDC_START)->isEnabled())
        return; // watching already
    ExchangeFields(true);
    UpdateTypeFilter();
    if (!CheckFolder(m_path, "路径不正确，请选择正确的路径！", false))
        return; // a folder that does not exist is the watcher's to report
    m_numbering.Reset();
    m_watched = m_path;
    auto wake = std::make_shared<platform::WakeUp>();
    m_wake = wake;
    auto notices = std::make_shared<Notices>();
    m_notices = notices;
    StartWorker([root = m_watched, backend = m_backend, wake, notices, &clock = ui::Ui()](
                    const std::atomic<bool>& stop, RowSink& sink) {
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
        WatchFolderTree(root, backend, *wake, sink, notify, clock, stop);
    });
    FindControl(this, res::IDC_STOP)->setEnabled(true);
    FindControl(this, res::IDC_START)->setEnabled(false);
    FindControl(this, res::IDC_BROWSE)->setEnabled(false);
    m_partial = false;
    m_status = kSettingUp; // "监控中.." once every folder is watched
    SetStatus(m_status);
}

void MonitorPage::EndWatch()
{
    if (m_wake)
        m_wake->Raise();
    m_ending = true;
    StopWorker();
    m_ending = false;
    m_wake.reset();
    m_notices.reset();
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
    m_status = status;
    SetStatus(m_status);
    m_numbering.Reset();
}

void MonitorPage::OnRowsArrived(std::vector<ResultRow>&& rows)
{
    std::vector<ResultRow> listed;
    for (ResultRow& row : rows) {
        if (!m_numbering.Take(row, m_watched))
            continue;
        if (m_logChanges)
            m_log.Write(ChangeLogLine(row), true, true);
        listed.push_back(std::move(row));
        if (m_autoClear && Model().Count() + listed.size() > kAutoClearAbove) {
            listed.clear();
            Model().Clear();
            m_numbering.Reset();
        }
    }
    Model().PrependNumbered(std::move(listed));
    ShowNotices();
}

void MonitorPage::ShowNotices()
{
    if (m_ending || !m_notices)
        return;
    std::vector<WatchNotice> notices;
    {
        std::lock_guard lock(m_notices->mutex);
        notices.swap(m_notices->waiting);
    }
    for (WatchNotice notice : notices) {
        switch (notice) {
        case WatchNotice::Watching:
            m_status = m_partial ? kPartial : "监控中..";
            SetStatus(m_status);
            break;
        case WatchNotice::FolderGone:
            EndWatchSaying(NoticeText(notice));
            return;
        case WatchNotice::WatchLimit:
            // Said until Stop, not only in the box.
            m_partial = true;
            if (m_status != kSettingUp) {
                m_status = kPartial;
                SetStatus(m_status);
            }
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
    m_numbering.Reset();
}

std::string MonitorPage::ColumnText(const ResultRow& row, int column) const
{
    return ChangeColumnText(row, column);
}

std::string MonitorPage::DetailsText(int row) const
{
    const ResultRow& r = Model().Row(row);
    return "ID:" + ColumnText(r, 0) + "\n\n时间:" + ColumnText(r, 1) + "\n\n类型:" + ColumnText(r, 2)
        + "\n\n文件:" + EscapeControls(CutAtCharacter(ColumnText(r, 4), 259))
        + "\n\n备注:" + EscapeControls(CutAtCharacter(ColumnText(r, 3), 519))
        + (r.Process().empty() ? std::string() : "\n\n进程:" + ColumnText(r, 5));
}

std::string MonitorPage::ExportHeader() const
{
    return kChangeExportHeader;
}

std::string MonitorPage::ExportLine(int row) const
{
    // Each row with the day it was made on, not the day of the export.
    return ChangeExportLine(Model().Row(row));
}

std::pair<std::string, bool> MonitorPage::RowTarget(int row) const
{
    const std::string path(Model().Row(row).Path());
    return {path, PathExists(path, 1) == 1};
}
