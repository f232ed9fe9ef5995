#include "size_time/size_time_page.h"

#include "core/display_text.h"
#include "core/file_services.h"
#include "core/text_format.h"
#include "resources/presets.h"
#include "resources/resource_ids.h"
#include "size_time/size_time_input.h"
#include "size_time/size_time_rows.h"
#include "size_time/size_time_walk.h"
#include "ui/clickable_label.h"
#include "ui/dialog_builder.h"
#include "ui/field_exchange.h"
#include "ui/message_box.h"
#include "ui/preset_list.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

using ui::BoxButtons;
using ui::BoxIcon;

namespace {

const char* const kHelpText = "1、按照文件类型搜索请按照格式：*.asp设置；\n\n2、按照文件名搜索请直接输入部分或完整的文件名；\n\n"
                              "3、不限制文件类型请输入*.*；\n\n4、不限制文件夹和文件请留空。";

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
    };
}

} // namespace

SizeTimePage::SizeTimePage() : SearchPage(Setup())
{
}

void SizeTimePage::SetUp()
{
    SearchPage::SetUp();
    m_timeKind = 0;
    const TimeValue now = ui::Ui().Now();
    m_formatSample = FormatTimeValue(now);
    m_timeFrom = FormatDaysBefore(now, 1);
    m_timeTo = FormatTimeValue(now);
    m_sizeMin = 102400;
    m_sizeMax = 0;
    m_noSizeLimit = true;
    m_noTimeLimit = true;
    m_status = "功能描述：按照设定的时间/大小，查找文件。";
    m_filterText = "*.*";
    auto* presets = FindControlAs<QComboBox>(this, res::IDC_FILTER_PRESETS);
    FillPresets(presets, res::kFileTypePresets);
    ExchangeFields(false);
    m_criteria.filter = DeriveFilter(m_filterText);
    for (int id : {res::IDC_SIZE_MIN, res::IDC_SIZE_MAX, res::IDC_TIME_FROM, res::IDC_TIME_TO})
        FindControl(this, id)->setEnabled(false);

    auto button = [this](int id) { return FindControlAs<QAbstractButton>(this, id); };
    connect(button(res::IDC_NO_SIZE_LIMIT), &QAbstractButton::clicked, this, &SizeTimePage::OnNoSizeLimit);
    connect(button(res::IDC_NO_TIME_LIMIT), &QAbstractButton::clicked, this, &SizeTimePage::OnNoTimeLimit);
    connect(button(res::IDC_START), &QAbstractButton::clicked, this, &SizeTimePage::StartSearch);
    connect(presets, &QComboBox::activated, this, &SizeTimePage::OnPresetChosen);
    connect(FindControlAs<QLineEdit>(this, res::IDC_FILTER), &QLineEdit::textChanged, this,
            &SizeTimePage::OnFilterChanged);
    connect(FindControlAs<ClickableLabel>(this, res::IDC_HELP), &ClickableLabel::clicked, this, &SizeTimePage::OnHelp);
}

bool SizeTimePage::ExchangeFields(bool save)
{
    FieldExchange dx(this, save);
    dx.Text(res::IDC_PATH, m_path);
    dx.Int(res::IDC_SIZE_MIN, m_sizeMin);
    dx.Int(res::IDC_SIZE_MAX, m_sizeMax);
    dx.Text(res::IDC_STATUS, m_status);
    dx.Text(res::IDC_TIME_FROM, m_timeFrom);
    dx.Text(res::IDC_TIME_TO, m_timeTo);
    dx.Text(res::IDC_FORMAT_SAMPLE, m_formatSample);
    dx.Check(res::IDC_NO_SIZE_LIMIT, m_noSizeLimit);
    dx.Check(res::IDC_NO_TIME_LIMIT, m_noTimeLimit);
    dx.Radio({res::IDC_TIME_CREATED, res::IDC_TIME_MODIFIED, res::IDC_TIME_ACCESSED}, m_timeKind);
    dx.Text(res::IDC_FILTER, m_filterText);
    return dx.Ok();
}

void SizeTimePage::OnNoSizeLimit()
{
    ExchangeFields(true);
    for (int id : {res::IDC_SIZE_MIN, res::IDC_SIZE_MAX})
        FindControl(this, id)->setEnabled(!m_noSizeLimit);
}

void SizeTimePage::OnNoTimeLimit()
{
    ExchangeFields(true);
    for (int id : {res::IDC_TIME_FROM, res::IDC_TIME_TO})
        FindControl(this, id)->setEnabled(!m_noTimeLimit);
}

void SizeTimePage::OnPresetChosen(int index)
{
    ApplyPreset(FindControlAs<QComboBox>(this, res::IDC_FILTER_PRESETS), index,
                FindControlAs<QLineEdit>(this, res::IDC_FILTER), "*.");
}

void SizeTimePage::OnFilterChanged()
{
    // Only the filter is read here: reading every field on each keystroke
    // would put up a box per key while a size field is empty.
    // A running walk has its own copy of the criteria.
    FieldExchange(this, true).Text(res::IDC_FILTER, m_filterText);
    m_criteria.filter = DeriveFilter(m_filterText);
}

void SizeTimePage::OnHelp()
{
    ui::Ui().ShowMessage(this, kHelpText, "Veskor·Lumivo工具", BoxIcon::Information, BoxButtons::Ok);
}

void SizeTimePage::StartSearch()
{
    if (IsWorking())
        return; // the running search keeps its criteria
    ExchangeFields(true);
    if (!CheckFolder(m_path, "路径不正确，请选择正确的路径！", true))
        return;
    const auto read = ReadSizeTimeFields({.path = m_path,
                                          .timeKind = m_timeKind,
                                          .noSizeLimit = m_noSizeLimit,
                                          .noTimeLimit = m_noTimeLimit,
                                          .sizeMin = m_sizeMin,
                                          .sizeMax = m_sizeMax,
                                          .timeFrom = m_timeFrom,
                                          .timeTo = m_timeTo,
                                          .filter = m_filterText});
    if (const auto* problem = std::get_if<InputProblem>(&read)) {
        ShowProblem(*problem);
        return;
    }
    const SizeTimeCriteria criteria = std::get<SizeTimeCriteria>(read);
    m_criteria = criteria;
    LaunchWalk(m_path, [criteria](const std::atomic<bool>& stop, WalkProgress& progress, RowSink& sink) {
        WalkSizeTime(criteria, stop, progress, sink);
    });
}

std::string SizeTimePage::ColumnText(const ResultRow& row, int column) const
{
    return SizeTimeColumnText(row, column);
}

std::string SizeTimePage::DetailsText(int row) const
{
    const ResultRow& r = Model().Row(row);
    return "ID:" + ColumnText(r, 0) + "\n\n类型:" + ColumnText(r, 3) + "\n\n大小:" + ColumnText(r, 4)
        + "\n\n路径:" + EscapeControls(r.Path()) + "\n\n时间:" + ColumnText(r, 5);
}

std::string SizeTimePage::ExportHeader() const
{
    return kSizeTimeExportHeader;
}

std::pair<std::string, bool> SizeTimePage::RowTarget(int row) const
{
    const ResultRow& r = Model().Row(row);
    return {std::string(r.Path()), r.kind == kFolderRow};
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

void SizeTimePage::DeleteCurrent()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    const ResultRow& row = Model().Row(rows.front());
    if (DeleteFound(Criteria().m_path, std::string(row.Path()), row.id))
        Model().RemoveRow(rows.front());
    else
        MessageBox(this, "项目: " + EscapeControls(row.Path()) + " 删除失败！", BoxButtons::Ok, BoxIcon::Warning);
}

void SizeTimePage::DeleteChecked()
{
    const int count = Model().Count();
    if (count == 0)
        return;
    int deleted = 0;
    int failed = 0;
    std::vector<bool> remove(static_cast<size_t>(count), false);
    // Last to first: a folder row comes before its contents, which go first.
    for (int i = count - 1; i >= 0; --i) {
        const ResultRow& row = Model().Row(i);
        if (!row.checked)
            continue;
        if (DeleteFound(Criteria().m_path, std::string(row.Path()), row.id)) {
            remove[static_cast<size_t>(i)] = true;
            ++deleted;
        } else {
            ++failed;
        }
    }
    if (deleted > 0)
        Model().RemoveRows(remove);
    MessageBox(this, Format("操作完成，成功删除：%d个，失败：%d 个！", deleted, failed), BoxButtons::Ok,
               BoxIcon::Warning);
}
