#include "permission/permission_page.h"

#include "core/display_text.h"
#include "core/file_services.h"
#include "permission/permission_walk.h"
#include "resources/presets.h"
#include "resources/resource_ids.h"
#include "ui/dialog_builder.h"
#include "ui/field_exchange.h"
#include "ui/preset_list.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

namespace {

ResultListSetup Setup()
{
    using namespace res;
    return {IDC_CACLS_LIST,
            IDR_MENU_CACLS,
            ID_CACLS_OPEN,
            ID_CACLS_DETAILS,
            ID_CACLS_CHECK_ALL,
            ID_CACLS_INVERT,
            ID_CACLS_CLEAR,
            ID_CACLS_EXPORT,
            ID_CACLS_ABOUT,
            true,
            ui::BoxIcon::Warning,
            "文本 (*.txt)|*.txt|所有文件(*.*)|*.*|",
            ".txt",
            false,
            {IDC_PATH},
            {{"ID", Qt::AlignRight, 40},
             {"名称", Qt::AlignLeft, 120},
             {"路径", Qt::AlignLeft, 260},
             {"类型", Qt::AlignLeft, 50},
             {"权限", Qt::AlignLeft, 86}}};
}

} // namespace

CFileCacls::CFileCacls() : SearchPage(Setup())
{
}

void CFileCacls::OnInitDialog()
{
    SearchPage::OnInitDialog();
    FindControlAs<QLineEdit>(this, res::IDC_ACCOUNT)->setText("Everyone");
    UpdateData(true);
    auto* presets = FindControlAs<QComboBox>(this, res::IDC_ACCOUNT_PRESETS);
    FillPresets(presets, res::kAccountPresets);
    m_strStatus = "功能描述：查找指定用户拥有权限的文件/文件夹。";
    UpdateData(false);
    connect(presets, &QComboBox::activated, this, &CFileCacls::OnSelChangeAccount);
    connect(FindControlAs<QAbstractButton>(this, res::IDC_START), &QAbstractButton::clicked, this,
            &CFileCacls::StartSearch);
}

bool CFileCacls::UpdateData(bool save)
{
    FieldExchange dx(this, save);
    dx.Text(res::IDC_ACCOUNT, m_strAccount);
    dx.Text(res::IDC_PATH, m_strPath);
    dx.Text(res::IDC_STATUS, m_strStatus);
    return dx.Ok();
}

void CFileCacls::OnSelChangeAccount(int index)
{
    ApplyPreset(FindControlAs<QComboBox>(this, res::IDC_ACCOUNT_PRESETS), index,
                FindControlAs<QLineEdit>(this, res::IDC_ACCOUNT), "");
}

void CFileCacls::StartSearch()
{
    if (IsWorking())
        return; // the running search keeps its folder and account
    UpdateData(true);
    if (!CheckFolder(m_strPath, "监控路径不正确，请选择正确的路径！"))
        return;
    m_strRowAccount = m_strAccount;
    LaunchWalk(m_strPath, [folder = m_strPath, account = m_strAccount](const std::atomic<bool>& stop,
                                                                      WalkProgress& progress, RowSink& sink) {
        WalkPermission(folder, account, stop, progress, sink);
    });
}

std::string CFileCacls::ColumnText(const ResultRow& row, int column) const
{
    switch (column) {
    case 0:
        return std::to_string(row.serial);
    case 1:
        return std::string(row.Name());
    case 2:
        return std::string(row.Folder());
    case 3:
        return row.kind == kPermissionFolderRow ? "文件夹" : "文件";
    case 4:
        return m_strRowAccount;
    }
    return {};
}

std::string CFileCacls::DetailsText(int row) const
{
    const ResultRow& r = Model().Row(row);
    // The account stands in the box cut to 31 bytes.
    const std::string account = CutAtCharacter(ColumnText(r, 4), 31);
    return "ID:" + ColumnText(r, 0) + "\n\n类型:" + ColumnText(r, 3) + "\n\n文件名:" + EscapeControls(r.Name())
        + "(权限拥有者:" + EscapeControls(account) + ")\n\n路径:" + EscapeControls(r.Path());
}

std::string CFileCacls::ExportHeader() const
{
    return "ID\t名称\t路径\t类型\t权限\n";
}

std::pair<std::string, bool> CFileCacls::RowTarget(int row) const
{
    const ResultRow& r = Model().Row(row);
    if (r.kind == kPermissionFolderRow)
        return {std::string(r.Path()) + "/", true};
    return {FolderPart(std::string(r.Folder())) + std::string(r.Name()), false};
}
