/*
 * Gives every tool page's result list its shared behaviour on top of a ResultModel and a
 * ResultView, set up by a ResultListSetup. Rows come from the page's worker through the RowFeed,
 * which calls OnRowsArrived and then OnWorkerFinished; cell texts come from the derived page's
 * ColumnText. Work that may wait on the file system (finding a row's target, checking and writing
 * an export, resolving a dropped path) goes through BackgroundCalls, whose second function gets
 * the result and acts on the page. m_view stays null until SetUp, and resizeEvent allows for that.
 */
#include "ui/result_page.h"

#include "core/display_text.h"
#include "core/file_services.h"
#include "resources/maker.h"
#include "resources/resource_ids.h"
#include "ui/browse_folder.h"
#include "ui/clickable_label.h"
#include "ui/context_menu.h"
#include "ui/dialog_builder.h"
#include "ui/message_box.h"
#include "ui/result_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace {

// The gap in pixels kept between the list, the status line and the page's bottom edge.
constexpr int kMargin = 4;

} // namespace

ResultPage::ResultPage(ResultListSetup setup)
    : m_setup(std::move(setup))
    , m_feed([this](std::vector<ResultRow>&& rows) { OnRowsArrived(std::move(rows)); }, [this] { OnWorkerFinished(); })
{
    // The text function calls the virtual ColumnText only when a cell is asked for, after
    // construction has finished, so it reaches the derived page's version.
    m_model = new ResultModel(
        m_setup.columns, [this](const ResultRow& row, int column) { return ColumnText(row, column); }, this);
    // The page takes drops itself; SetUp turns them off on the edit boxes.
    setAcceptDrops(true);
}

void ResultPage::SetUp()
{
    m_view = FindControlAs<ResultView>(this, m_setup.listId);
    m_view->setModel(m_model);
    for (size_t i = 0; i < m_setup.columns.size(); ++i)
        m_view->setColumnWidth(static_cast<int>(i), m_setup.columns[i].width);
    // The first column also holds the check box, drawn larger here than the
    // widths were made for.
    m_view->setColumnWidth(0, m_setup.columns[0].width + m_view->style()->pixelMetric(QStyle::PM_IndicatorWidth));
    connect(m_view, &QWidget::customContextMenuRequested, this, &ResultPage::ShowContextMenu);
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this] { OpenFolder(); });
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, &ResultPage::OnHeaderClicked);
    // A file dropped anywhere on the page fills the folder field; the edit
    // boxes would take it as text ("file:///...") instead.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setAcceptDrops(false);
    // Not every page has a browse button; without one there is nothing to connect.
    if (auto* browse = FindControlAs<QPushButton>(this, res::IDC_BROWSE))
        connect(browse, &QPushButton::clicked, this, &ResultPage::Browse);
}

void ResultPage::resizeEvent(QResizeEvent* event)
{
    ToolPage::resizeEvent(event);
    // The list takes the height the page has, the status line stays below it.
    QWidget* status = FindControl(this, res::IDC_STATUS);
    if (!m_view || !status)
        return;
    // With a 400-pixel page and a 20-pixel status line, the status moves to y 376, and a list
    // starting at y 10 gets 376 - 4 - 10 = 362 pixels, never less than 0.
    const int statusTop = height() - status->height() - kMargin;
    status->move(status->x(), statusTop);
    m_view->resize(m_view->width(), std::max(0, statusTop - kMargin - m_view->y()));
}

void ResultPage::SetStatus(const std::string& text)
{
    ShowLabelText(FindControlAs<QLabel>(this, res::IDC_STATUS),
                  QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

std::string ResultPage::FolderText() const
{
    return FindControlAs<QLineEdit>(this, res::IDC_PATH)->text().toStdString();
}

void ResultPage::SetFolderText(const std::string& folder)
{
    FindControlAs<QLineEdit>(this, res::IDC_PATH)
        ->setText(QString::fromUtf8(folder.data(), static_cast<qsizetype>(folder.size())));
}

void ResultPage::ShowProblem(const InputProblem& problem)
{
    using Level = InputProblem::Level;
    const ui::BoxIcon icon = problem.level == Level::Information ? ui::BoxIcon::Information
        : problem.level == Level::Warning                        ? ui::BoxIcon::Warning
                                                                 : ui::BoxIcon::Error;
    MessageBox(this, problem.text, ui::BoxButtons::Ok, icon);
}

void ResultPage::OnEnterKey(QWidget* focus)
{
    const auto& ids = m_setup.startFields;
    // Enter starts a search only from the setup's start fields; anywhere else it does nothing
    // here.
    if (std::any_of(ids.begin(), ids.end(), [&](int id) { return FindControl(this, id) == focus; }))
        StartSearch();
}

void ResultPage::ShowContextMenu(const QPoint& position)
{
    const std::unique_ptr<QMenu> menu = MakeContextMenu(m_setup.menuId, this);
    // exec returns null when the menu is dismissed, and a chosen action carries its command id in
    // its data. The position is given in the viewport's coordinates, so it is mapped from there.
    if (const QAction* chosen = menu->exec(m_view->viewport()->mapToGlobal(position)))
        RunCommand(chosen->data().toInt());
}

void ResultPage::RunCommand(int id)
{
    // Ids are tested in this order and the first match wins; any id the setup does not name goes
    // to the page's RunPageCommand.
    if (id == m_setup.openId)
        OpenFolder();
    else if (id == m_setup.detailsId)
        ShowDetails();
    else if (id == m_setup.checkAllId)
        m_model->CheckAll();
    else if (id == m_setup.invertId)
        m_model->InvertChecks();
    else if (id == m_setup.clearId)
        ClearList();
    else if (id == m_setup.exportId)
        Export();
    else if (id == m_setup.aboutId)
        ui::Ui().Open(m_homePage);
    else
        RunPageCommand(id);
}

std::vector<int> ResultPage::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_view->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model reports rows in the order they were selected; sorting puts the topmost
    // row at front().
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ResultPage::OpenFolder()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    // The lookup gets copies of the function and of the row, so it touches neither the page nor
    // the model while the list changes.
    auto target = m_setup.rowTarget;
    m_calls.Run<ResultListSetup::Target>([target, row = m_model->Row(rows.front())] { return target(row); },
                                         [this](ResultListSetup::Target found) {
                                             // A failed lookup is reported, a file is revealed in
                                             // the file manager and a folder is opened; a folder
                                             // that fails to open is reported the same way as a
                                             // failed lookup.
                                             if (found.error) {
                                                 OnOpenFolderFailed(found.path, found.error);
                                                 return;
                                             }
                                             if (!found.isFolder) {
                                                 ui::Ui().Reveal(found.path);
                                                 return;
                                             }
                                             if (const int error = ui::Ui().Open(found.path))
                                                 OnOpenFolderFailed(found.path, error);
                                         });
}

void ResultPage::ShowDetails()
{
    const std::vector<int> rows = SelectedRows();
    if (!rows.empty())
        MessageBox(this, DetailsText(rows.front()), ui::BoxButtons::Ok, m_setup.detailsIcon);
}

void ResultPage::Export()
{
    // An empty list has nothing to export, so no dialog is shown.
    if (m_model->Count() == 0)
        return;
    const std::optional<std::string> chosen = ui::Ui().AskSavePath(this, m_setup.exportFilters);
    if (!chosen)
        return;
    std::string path = *chosen;
    // Only a path with no '.' anywhere in it gets the setup's extension: "/home/a/out" becomes
    // "/home/a/out.txt" with ".txt".
    if (path.find('.') == std::string::npos)
        path += m_setup.exportExtension;
    m_calls.Run<bool>([path] { return platform::NameTaken(path); },
                      [this, path](bool taken) {
                          // The save dialog asks nothing about replacing a file, so the name is
                          // checked through the background calls and the question is asked here;
                          // any answer but Yes leaves the file unwritten.
                          if (taken
                              && MessageBox(this, "文件[" + path + "]已经存在，是否覆盖？", ui::BoxButtons::YesNo,
                                            ui::BoxIcon::Information)
                                  != ui::BoxAnswer::Yes)
                              return;
                          WriteExport(path);
                      });
}

void ResultPage::WriteExport(const std::string& path)
{
    // The rows as the list holds them now: the dialogs let rows in, and
    // the monitor's automatic clearing, while they waited. The writer has
    // its own copy, so the list may change while it writes.
    const int count = m_model->Count();
    // The copy is held by a shared pointer, so it outlives this call for as long as the writer
    // needs it.
    auto rows = std::make_shared<std::vector<ResultRow>>();
    rows->reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        rows->push_back(m_model->Row(m_setup.exportBottomUp ? count - 1 - i : i));
    m_calls.Run<bool>(
        [path, header = ExportHeader(), rows, line = ExportLines()] {
            return WriteLinesFile(path, header, rows->size(), [&](size_t i) { return line((*rows)[i]); });
        },
        [this, path](bool written) {
            if (written)
                MessageBox(this, "保存成功！位置[" + path + "]。", ui::BoxButtons::Ok, ui::BoxIcon::Information);
            else
                MessageBox(this, "保存失败！位置[" + path + "]。", ui::BoxButtons::Ok, ui::BoxIcon::Warning);
        });
}

void ResultPage::Browse()
{
    const std::optional<std::string> chosen = BrowseForFolder(this);
    if (!chosen)
        return;
    std::string folder = *chosen;
    // The folder field ends in '/': "/home/a" becomes "/home/a/", and "/home/a/" is kept as it is.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    SetFolderText(folder);
}

void ResultPage::OnHeaderClicked(int column)
{
    if (!m_setup.sortable)
        return;
    // Clicking the sorted column again flips the direction, and another column starts ascending.
    // Because m_sortColumn starts at 0, the first click on column 0 sorts it descending.
    if (column == m_sortColumn) {
        m_sortDescending = !m_sortDescending;
    } else {
        m_sortColumn = column;
        m_sortDescending = false;
    }
    m_model->SortByColumn(column, m_sortDescending);
}

void ResultPage::dragEnterEvent(QDragEnterEvent* event)
{
    // Any drag that carries URLs is accepted here; dropEvent then uses only a local file.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void ResultPage::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only the first URL is used, and only when it names a local file.
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    // The path's own bytes, whatever its encoding.
    const QByteArray raw = QByteArray::fromPercentEncoding(urls.first().path(QUrl::FullyEncoded).toLatin1());
    DropPath(raw.toStdString());
    event->acceptProposedAction();
}

void ResultPage::DropPath(const std::string& path)
{
    m_calls.Run<bool>(
        [path] {
            // ResolveRawPath reports whether the path is a folder. A folder goes into the field as
            // it is; for anything else the field gets FolderPart of the path.
            bool isFolder = false;
            ResolveRawPath(path, isFolder);
            return isFolder;
        },
        [this, path](bool isFolder) { SetFolderText(isFolder ? path : FolderPart(path)); });
}

void ResultPage::OnRowsArrived(std::vector<ResultRow>&& rows)
{
    m_model->Append(std::move(rows));
}

void ResultPage::ClearList()
{
    m_model->Clear();
}
