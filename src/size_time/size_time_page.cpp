/*
 * Implements the size/time search page on top of SearchPage. SetUp fills in and wires the
 * controls. StartSearch reads them, prepares the search through StartWhenPrepared, and on the
 * result launches a walk that SearchSizeTime may answer from an index. The remaining overrides
 * format rows, details and exports. Deletion from the context menu runs DeleteFoundEntries through
 * Calls(). Afterwards it removes the deleted rows from the model by matching each row's serial and
 * file id, not its position.
 */
#include "size_time/size_time_page.h"

#include "core/display_text.h"
#include "core/file_services.h"
#include "core/text_format.h"
#include "resources/presets.h"
#include "resources/resource_ids.h"
#include "size_time/found_deletion.h"
#include "size_time/size_time_input.h"
#include "size_time/size_time_rows.h"
#include "index/size_time_search.h"
#include "size_time/size_time_walk.h"
#include "ui/clickable_label.h"
#include "ui/dialog_builder.h"
#include "ui/page_controls.h"
#include "ui/message_box.h"
#include "ui/preset_list.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <unordered_map>

using ui::BoxButtons;
using ui::BoxIcon;

namespace {

const char* const kHelpText = "1、按照文件类型搜索请按照格式：*.asp设置；\n\n2、按照文件名搜索请直接输入部分或完整的文件名；\n\n"
                              "3、不限制文件类型请输入*.*；\n\n4、不限制文件夹和文件请留空。";

// Describes the page's list to the shared base: the ids of the list, its menu and the menu's
// commands, the controls read when a search starts, the column titles, alignments and widths, and
// how a row maps to something to open.
ResultListSetup Setup()
{
    using namespace res;
    return {
        .listId = IDC_NORMAL_LIST,
        .menuId = IDR_MENU_NORMAL,
        .openId = ID_NORMAL_OPEN,
        .detailsId = ID_NORMAL_DETAILS,
        .checkAllId = ID_NORMAL_CHECK_ALL,
        .invertId = ID_NORMAL_INVERT,
        .clearId = ID_NORMAL_CLEAR,
        .exportId = ID_NORMAL_EXPORT,
        .aboutId = ID_NORMAL_ABOUT,
        .sortable = true,
        .detailsIcon = BoxIcon::Information,
        .exportFilters = "文本 (*.txt)|*.txt|所有文件(*.*)|*.*|",
        .exportExtension = ".txt",
        .exportBottomUp = false,
        .startFields = {IDC_SIZE_MIN, IDC_SIZE_MAX, IDC_TIME_TO, IDC_TIME_FROM, IDC_PATH, IDC_FILTER},
        .columns = {{"ID", Qt::AlignRight, 40},
                    {"名称", Qt::AlignLeft, 92},
                    {"路径", Qt::AlignLeft, 200},
                    {"类型", Qt::AlignLeft, 42},
                    {"大小(KB)", Qt::AlignRight, 65},
                    {"时间", Qt::AlignLeft, 117}},
        .rowTarget = [](const ResultRow& row) {
            // A found folder is opened only while it is still that folder:
            // never one swapped for a link or a file since the search.
            const bool isFolder = row.kind == kFolderRow;
            // Files skip the check and report error 0.
            const int error = isFolder ? platform::CheckStillNames(row.Path(), row.id) : 0;
            return ResultListSetup::Target {row.Path(), isFolder, error};
        },
    };
}

} // namespace

SizeTimePage::SizeTimePage() : SearchPage(Setup())
{
}

void SizeTimePage::SetUp()
{
    SearchPage::SetUp();
    const TimeValue now = ui::Ui().Now();
    SetControlText(this, res::IDC_FORMAT_SAMPLE, FormatTimeValue(now));
    // The default window is the last day, from one day before now up to now. The current time also
    // serves as the format sample.
    SetControlText(this, res::IDC_TIME_FROM, FormatDaysBefore(now, 1));
    SetControlText(this, res::IDC_TIME_TO, FormatTimeValue(now));
    SetControlText(this, res::IDC_SIZE_MIN, "102400");
    SetControlText(this, res::IDC_SIZE_MAX, "0");
    SetControlText(this, res::IDC_STATUS, "功能描述：按照设定的时间/大小，查找文件。");
    FindControlAs<QAbstractButton>(this, res::IDC_TIME_CREATED)->setChecked(true);
    FindControlAs<QAbstractButton>(this, res::IDC_NO_SIZE_LIMIT)->setChecked(true);
    FindControlAs<QAbstractButton>(this, res::IDC_NO_TIME_LIMIT)->setChecked(true);
    auto* presets = FindControlAs<QComboBox>(this, res::IDC_FILTER_PRESETS);
    FillPresets(presets, res::kFileTypePresets);
    SetControlText(this, res::IDC_FILTER, "*.*");
    // These start disabled to match the two no-limit boxes checked above. OnNoSizeLimit and
    // OnNoTimeLimit enable them again when a box is cleared.
    for (int id : {res::IDC_SIZE_MIN, res::IDC_SIZE_MAX, res::IDC_TIME_FROM, res::IDC_TIME_TO})
        FindControl(this, id)->setEnabled(false);

    auto button = [this](int id) { return FindControlAs<QAbstractButton>(this, id); };
    connect(button(res::IDC_NO_SIZE_LIMIT), &QAbstractButton::clicked, this, &SizeTimePage::OnNoSizeLimit);
    connect(button(res::IDC_NO_TIME_LIMIT), &QAbstractButton::clicked, this, &SizeTimePage::OnNoTimeLimit);
    connect(button(res::IDC_START), &QAbstractButton::clicked, this, &SizeTimePage::StartSearch);
    connect(presets, &QComboBox::activated, this, &SizeTimePage::OnPresetChosen);
    connect(FindControlAs<ClickableLabel>(this, res::IDC_HELP), &ClickableLabel::clicked, this, &SizeTimePage::OnHelp);
}

void SizeTimePage::OnNoSizeLimit()
{
    // Reads the box's state after the click, so the edits are enabled exactly when the limit
    // applies.
    const bool noLimit = IsChecked(this, res::IDC_NO_SIZE_LIMIT);
    for (int id : {res::IDC_SIZE_MIN, res::IDC_SIZE_MAX})
        FindControl(this, id)->setEnabled(!noLimit);
}

void SizeTimePage::OnNoTimeLimit()
{
    const bool noLimit = IsChecked(this, res::IDC_NO_TIME_LIMIT);
    for (int id : {res::IDC_TIME_FROM, res::IDC_TIME_TO})
        FindControl(this, id)->setEnabled(!noLimit);
}

void SizeTimePage::OnPresetChosen(int index)
{
    ApplyPreset(FindControlAs<QComboBox>(this, res::IDC_FILTER_PRESETS), index,
                FindControlAs<QLineEdit>(this, res::IDC_FILTER), "*.");
}

void SizeTimePage::OnHelp()
{
    ui::Ui().ShowMessage(this, kHelpText, "Veskor·Lumivo工具", BoxIcon::Information, BoxButtons::Ok);
}

std::optional<SizeTimeFields> SizeTimePage::ReadFields()
{
    // A size edit that does not read as an integer ends the start here, with no fields returned.
    const std::optional<int> sizeMin = ReadInteger(this, res::IDC_SIZE_MIN);
    if (!sizeMin)
        return std::nullopt;
    const std::optional<int> sizeMax = ReadInteger(this, res::IDC_SIZE_MAX);
    if (!sizeMax)
        return std::nullopt;
    return SizeTimeFields {
        .path = FolderText(),
        .timeKind = CheckedRadio(this, {res::IDC_TIME_CREATED, res::IDC_TIME_MODIFIED, res::IDC_TIME_ACCESSED}),
        .noSizeLimit = IsChecked(this, res::IDC_NO_SIZE_LIMIT),
        .noTimeLimit = IsChecked(this, res::IDC_NO_TIME_LIMIT),
        .sizeMin = *sizeMin,
        .sizeMax = *sizeMax,
        .timeFrom = ControlText(this, res::IDC_TIME_FROM),
        .timeTo = ControlText(this, res::IDC_TIME_TO),
        .filter = ControlText(this, res::IDC_FILTER),
    };
}

void SizeTimePage::StartSearch()
{
    if (Searching())
        return; // the running search keeps its criteria
    const std::optional<SizeTimeFields> fields = ReadFields();
    if (!fields)
        return;
    // The fields are copied into the prepare call so it does not read the controls. The second
    // lambda gets the result back, along with the path as typed, for comparison.
    StartWhenPrepared<SizeTimeSearch>([fields = *fields] { return PrepareSizeTimeSearch(fields); },
                                      [this, typed = fields->path](SizeTimeSearch search) {
                                          // The check may return the folder normalized, for
                                          // example with a trailing /. The edit is updated only
                                          // when that differs from what was typed.
                                          if (search.folder != typed)
                                              SetFolderText(search.folder);
                                          if (const auto* problem = std::get_if<InputProblem>(&search.criteria)) {
                                              ShowProblem(*problem);
                                              return;
                                          }
                                          const SizeTimeCriteria criteria =
                                              std::get<SizeTimeCriteria>(search.criteria);
                                          // m_searchedFolder becomes the root that later deletions
                                          // must stay below. The index flag is reset and shared
                                          // with the walk lambda by pointer. The lambda sets it
                                          // from SearchSizeTime's result, and OnWorkerFinished
                                          // reads it.
                                          m_searchedFolder = criteria.m_path;
                                          *m_answeredByIndex = false;
                                          LaunchWalk(criteria.m_path,
                                                     [criteria, byIndex = m_answeredByIndex](
                                                         const std::atomic<bool>& stop, WalkProgress& progress,
                                                         RowSink& sink) {
                                                         *byIndex = SearchSizeTime(criteria, true, stop, progress,
                                                                                   sink);
                                                     });
                                      });
}

std::string SizeTimePage::ColumnText(const ResultRow& row, int column) const
{
    return SizeTimeColumnText(row, column);
}

std::string SizeTimePage::DetailsText(int row) const
{
    const ResultRow& r = Model().Row(row);
    // Columns 0, 3, 4 and 5 are ID, type, size and time, as in Setup's column list. The path is
    // shown through EscapeControls.
    return "ID:" + ColumnText(r, 0) + "\n\n类型:" + ColumnText(r, 3) + "\n\n大小:" + ColumnText(r, 4)
        + "\n\n路径:" + EscapeControls(r.Path()) + "\n\n时间:" + ColumnText(r, 5);
}

void SizeTimePage::OnWorkerFinished()
{
    SearchPage::OnWorkerFinished();
    // After the base class sets its status, a search answered from the index replaces it to say
    // that no folders were scanned.
    if (*m_answeredByIndex)
        SetStatus(Format("查找完毕!结果来自索引，未扫描文件夹。发现符合要求的条目数:%d个。", Model().Count()));
}

std::string SizeTimePage::ExportHeader() const
{
    return kSizeTimeExportHeader;
}

ResultPage::LineMaker SizeTimePage::ExportLines() const
{
    return SizeTimeExportLine;
}

void SizeTimePage::OnOpenFolderFailed(const std::string& folder, int error)
{
    MessageBox(this, Format("打开[%s]失败，错误代码：%d", EscapeControls(folder).c_str(), error), BoxButtons::Ok,
               BoxIcon::Warning);
}

void SizeTimePage::RunPageCommand(int commandId)
{
    if (commandId == res::ID_NORMAL_DELETE_CURRENT)
        DeleteCurrent();
    else if (commandId == res::ID_NORMAL_DELETE_CHECKED)
        DeleteChecked();
}

void SizeTimePage::DeleteRows(std::vector<int> rows, std::function<void(const std::vector<bool>& deleted)> finished)
{
    if (m_deleting)
        return; // the rows of the running deletion may be among them
    m_deleting = true;
    std::vector<FoundEntry> entries;
    for (int row : rows)
        entries.push_back({Model().Row(row).Path(), Model().Row(row).id});
    // The rows are found again afterwards by their number and object: the
    // list may be sorted meanwhile, or cleared by a new search.
    std::vector<std::pair<uint32_t, platform::FileId>> keys;
    for (int row : rows)
        keys.emplace_back(Model().Row(row).serial, Model().Row(row).id);
    // The deletion gets only copies of paths and ids. The second lambda receives one flag per
    // entry, in the order of rows.
    Calls().Run<std::vector<bool>>(
        [root = m_searchedFolder, entries = std::move(entries)] {
            std::vector<bool> deleted(entries.size(), false);
            // A stop flag that is never raised, so every entry is tried.
            const std::atomic<bool> never {false};
            DeleteFoundEntries(root, entries, never, [&](size_t i, bool done) { deleted[i] = done; });
            return deleted;
        },
        [this, keys = std::move(keys), finished = std::move(finished)](std::vector<bool> deleted) {
            m_deleting = false;
            // Only keys whose entry was deleted go in. For example, if (7, A) was deleted and (9,
            // B) failed, gone holds only 7 with A, so a row with serial 9 stays in the list.
            std::unordered_multimap<uint32_t, platform::FileId> gone;
            for (size_t k = 0; k < keys.size(); ++k)
                if (deleted[k])
                    gone.insert(keys[k]);
            std::vector<bool> remove(static_cast<size_t>(Model().Count()), false);
            bool any = false;
            // Stops at once when nothing was deleted. Otherwise every row is compared, since
            // sorting may have moved the deleted ones anywhere.
            for (int i = 0; !gone.empty() && i < Model().Count(); ++i) {
                const ResultRow& row = Model().Row(i);
                const auto [first, last] = gone.equal_range(row.serial);
                for (auto it = first; it != last; ++it)
                    if (it->second == row.id)
                        any = remove[static_cast<size_t>(i)] = true;
            }
            // One RemoveRows call with the flag vector, which is indexed by the model's current
            // order.
            if (any)
                Model().RemoveRows(remove);
            finished(deleted);
        });
}

void SizeTimePage::DeleteCurrent()
{
    // Only the first selected row is deleted, even when several are selected.
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    // Captured now, because by the time the callback runs the list may have been sorted or
    // cleared.
    const std::string path = Model().Row(rows.front()).Path();
    DeleteRows({rows.front()}, [this, path](const std::vector<bool>& deleted) {
        if (!deleted.front())
            MessageBox(this, "项目: " + EscapeControls(path) + " 删除失败！", BoxButtons::Ok, BoxIcon::Warning);
    });
}

void SizeTimePage::DeleteChecked()
{
    std::vector<int> rows;
    // Checked rows are collected in list order, and DeleteFoundEntries then works through them
    // last to first.
    for (int i = 0; i < Model().Count(); ++i)
        if (Model().Row(i).checked)
            rows.push_back(i);
    if (Model().Count() == 0)
        return;
    DeleteRows(std::move(rows), [this](const std::vector<bool>& deleted) {
        // Failures are the entries not deleted: 5 checked with 3 deleted reports 3 and 2.
        const int done = static_cast<int>(std::count(deleted.begin(), deleted.end(), true));
        MessageBox(this, Format("操作完成，成功删除：%d个，失败：%d 个！", done, static_cast<int>(deleted.size()) - done),
                   BoxButtons::Ok, BoxIcon::Warning);
    });
}
