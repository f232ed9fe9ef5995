/*
 * A Qt search page that lists, under a folder, either the entries whose access list names an
 * account, or what that account can really do with each entry and why. Setup gives the SearchPage
 * base its control ids, columns and row targets, and SetUp fills the controls. StartSearch
 * prepares the folder, resolves credentials when an operation is chosen, and records the account
 * and operation in m_rowAccount and m_rowOperation before launching the walk. ColumnText,
 * DetailsText and the export methods read those two fields, so rows render in the mode they were
 * found with rather than the controls' current state.
 */
#include "permission/permission_page.h"

#include "core/display_text.h"
#include "core/file_services.h"
#include "permission/permission_rows.h"
#include "permission/permission_walk.h"
#include "resources/presets.h"
#include "resources/resource_ids.h"
#include "ui/dialog_builder.h"
#include "ui/page_controls.h"
#include "ui/preset_list.h"
#include "ui/result_view.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

namespace {

ResultListSetup Setup()
{
    using namespace res;
    // Six columns: the first five serve both searches, and the sixth, 依据, is shown only for an
    // effective-access search (see SetUp and StartSearch).
    return {
        .listId = IDC_CACLS_LIST,
        .menuId = IDR_MENU_CACLS,
        .openId = ID_CACLS_OPEN,
        .detailsId = ID_CACLS_DETAILS,
        .checkAllId = ID_CACLS_CHECK_ALL,
        .invertId = ID_CACLS_INVERT,
        .clearId = ID_CACLS_CLEAR,
        .exportId = ID_CACLS_EXPORT,
        .aboutId = ID_CACLS_ABOUT,
        .sortable = true,
        .detailsIcon = ui::BoxIcon::Warning,
        .exportFilters = "文本 (*.txt)|*.txt|所有文件(*.*)|*.*|",
        .exportExtension = ".txt",
        .exportBottomUp = false,
        .startFields = {IDC_PATH},
        .columns = {{"ID", Qt::AlignRight, 40},
                    {"名称", Qt::AlignLeft, 120},
                    {"路径", Qt::AlignLeft, 260},
                    {"类型", Qt::AlignLeft, 50},
                    {"权限", Qt::AlignLeft, 86},
                    {"依据", Qt::AlignLeft, 220}},
        .rowTarget = [](const ResultRow& row) {
            // A folder row opens as its path with a trailing slash, together with a check on
            // row.id that the path still names the same folder. A file row joins the folder part
            // and the name.
            if (row.kind == kPermissionFolderRow) // only while still the folder found
                return ResultListSetup::Target {row.Path() + "/", true, platform::CheckStillNames(row.Path(), row.id)};
            return ResultListSetup::Target {FolderPart(std::string(row.Folder())) + std::string(row.Name()), false};
        },
    };
}

} // namespace

PermissionPage::PermissionPage() : SearchPage(Setup())
{
}

void PermissionPage::SetUp()
{
    SearchPage::SetUp();
    auto* presets = FindControlAs<QComboBox>(this, res::IDC_ACCOUNT_PRESETS);
    FillPresets(presets, res::kAccountPresets);
    // Everyone is the default account, so a search can run without typing one.
    SetControlText(this, res::IDC_ACCOUNT, "Everyone");
    SetControlText(this, res::IDC_STATUS, "功能描述：查找指定用户拥有权限的文件/文件夹。");
    connect(presets, &QComboBox::activated, this, &PermissionPage::OnAccountChosen);
    // What to find: the entries whose list names the account (as before), or
    // what the account can really do.
    FindControlAs<QComboBox>(this, res::IDC_ACCESS_KIND)
        ->addItems({"名单中有此用户组", "可读", "可写", "可执行", "可新建", "可删除"});
    // 依据 stays hidden until an effective-access search starts.
    View()->setColumnHidden(kEffectiveColumns - 1, true);
    connect(FindControlAs<QAbstractButton>(this, res::IDC_START), &QAbstractButton::clicked, this,
            &PermissionPage::StartSearch);
}

void PermissionPage::OnAccountChosen(int index)
{
    ApplyPreset(FindControlAs<QComboBox>(this, res::IDC_ACCOUNT_PRESETS), index,
                FindControlAs<QLineEdit>(this, res::IDC_ACCOUNT), "");
}

void PermissionPage::StartSearch()
{
    if (Searching())
        return; // the running search keeps its folder and account
    const std::string typed = FolderText();
    const int kind = FindControlAs<QComboBox>(this, res::IDC_ACCESS_KIND)->currentIndex();
    // For example, index 3 (可执行) gives static_cast<Operation>(2), which is Execute; index 0 gives
    // no operation.
    const std::optional<Operation> operation =
        kind > 0 ? std::optional<Operation>(static_cast<Operation>(kind - 1)) : std::nullopt;
    // The account text is captured at click time, so editing the box while the folder is being
    // prepared does not change the search.
    StartWhenPrepared<PermissionSearch>(
        [typed] { return PreparePermissionSearch(typed); },
        [this, typed, operation, account = ControlText(this, res::IDC_ACCOUNT)](PermissionSearch search) {
            // The prepared folder can differ from the typed text, and it is written back so the
            // box shows what is searched.
            if (search.folder != typed)
                SetFolderText(search.folder);
            if (search.problem) {
                ShowProblem(*search.problem);
                return;
            }
            std::optional<Credentials> who;
            // Credentials are resolved only for an effective-access search; the access-list search
            // passes the account text through unchanged.
            if (operation && !(who = CredentialsOf(account))) {
                ShowProblem({InputProblem::Level::Warning, "找不到用户或组：" + account});
                return;
            }
            // These fields are set only once the search will launch, so a refused start leaves the
            // existing rows rendered as before.
            m_rowAccount = account;
            m_rowOperation = operation;
            View()->setColumnHidden(kEffectiveColumns - 1, !operation);
            LaunchWalk(search.folder, [folder = search.folder, account, operation, who](const std::atomic<bool>& stop,
                                                                                       WalkProgress& progress,
                                                                                       RowSink& sink) {
                // who is always set here when operation is, because the check above returned
                // otherwise.
                if (operation)
                    WalkEffectiveAccess(folder, *who, *operation, stop, progress, sink);
                else
                    WalkPermission(folder, account, stop, progress, sink);
            });
        });
}

std::string PermissionPage::ColumnText(const ResultRow& row, int column) const
{
    if (m_rowOperation)
        return EffectiveColumnText(row, column, *m_rowOperation);
    // In access-list mode the sixth column is empty.
    return column < kPermissionColumns ? PermissionColumnText(row, column, m_rowAccount) : std::string();
}

std::string PermissionPage::DetailsText(int row) const
{
    const ResultRow& r = Model().Row(row);
    // For an effective-access search the verdict and reason appear as one "权限:依据" pair, for
    // example "可写:所有者 root rw-".
    if (m_rowOperation)
        return "ID:" + ColumnText(r, 0) + "\n\n类型:" + ColumnText(r, 3) + "\n\n文件名:" + EscapeControls(r.Name())
            + "\n\n用户组:" + EscapeControls(m_rowAccount) + "\n\n" + ColumnText(r, 4) + ":" + ColumnText(r, 5)
            + "\n\n路径:" + EscapeControls(r.Path());
    // The account stands in the box cut to 31 bytes.
    const std::string account = CutAtCharacter(ColumnText(r, 4), 31);
    return "ID:" + ColumnText(r, 0) + "\n\n类型:" + ColumnText(r, 3) + "\n\n文件名:" + EscapeControls(r.Name())
        + "(权限拥有者:" + EscapeControls(account) + ")\n\n路径:" + EscapeControls(r.Path());
}

std::string PermissionPage::ExportHeader() const
{
    return m_rowOperation ? kEffectiveExportHeader : kPermissionExportHeader;
}

ResultPage::LineMaker PermissionPage::ExportLines() const
{
    // The operation and account are copied into the lambdas, so the export does not depend on the
    // page's fields changing later.
    if (m_rowOperation)
        return [operation = *m_rowOperation](const ResultRow& row) { return EffectiveExportLine(row, operation); };
    return [account = m_rowAccount](const ResultRow& row) { return PermissionExportLine(row, account); };
}
