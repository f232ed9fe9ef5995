/*
 * Serves compact result rows to Qt views as a flat table. Column texts are made on demand by the
 * ColumnText function given at construction and passed through EscapeControls. Column 0 carries
 * each row's check box, stored in the row's checked flag. Inserts are announced as row insertions,
 * scattered removals and clearing as resets, and sorting as a layout change that moves persistent
 * indexes with their rows.
 */
#include "ui/result_model.h"

#include <QColor>

#include "core/display_text.h"

#include <algorithm>
#include <numeric>

ResultModel::ResultModel(std::vector<ResultColumn> columns, ColumnText columnText, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)), m_columnText(std::move(columnText))
{
}

int ResultModel::rowCount(const QModelIndex& parent) const
{
    // It is a flat table: only the invisible root has rows, so views never look for children.
    return parent.isValid() ? 0 : Count();
}

int ResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant ResultModel::data(const QModelIndex& index, int role) const
{
    // An index past the last row yields an empty value instead of reading outside the deque.
    if (!index.isValid() || index.row() >= Count())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        // Both roles start from the same escaped text; the tool tip also wraps it in a paragraph
        // that keeps white space as it is.
        const std::string text = EscapeControls(Text(index.row(), index.column()));
        const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        // A tool tip takes text that looks like markup as markup: escape it.
        if (role == Qt::ToolTipRole)
            return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(shown.toHtmlEscaped());
        return shown;
    }
    case Qt::CheckStateRole:
        if (index.column() == 0)
            return Row(index.row()).checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_columns[static_cast<size_t>(index.column())].alignment | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // With no test set, no row gets a colour and the view's default applies.
        if (m_standsOut && m_standsOut(Row(index.row())))
            return QColor(Qt::red);
        return {};
    default:
        return {};
    }
}

bool ResultModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only the check box of column 0 can be changed, and only for an existing row; everything else
    // is refused.
    if (role != Qt::CheckStateRole || index.column() != 0 || index.row() >= Count())
        return false;
    SetChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const ResultColumn& column = m_columns[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(column.header);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column.alignment | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

void ResultModel::Append(std::vector<ResultRow>&& rows)
{
    if (rows.empty())
        return;
    const int first = Count();
    // One insertion notice covers the whole batch: with 3 rows present and 2 arriving, rows 3 to 4
    // are announced and given serials 4 and 5.
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    for (ResultRow& row : rows) {
        row.serial = static_cast<uint32_t>(m_rows.size() + 1);
        m_rows.push_back(std::move(row));
    }
    endInsertRows();
}

void ResultModel::PrependNumbered(std::vector<ResultRow>&& rows)
{
    if (rows.empty())
        return;
    beginInsertRows({}, 0, static_cast<int>(rows.size()) - 1);
    // Each row goes to the front in turn, so a batch a, b, c ends up as c, b, a; their serials
    // stay as given.
    for (ResultRow& row : rows)
        m_rows.push_front(std::move(row));
    endInsertRows();
}

void ResultModel::RemoveRow(int row)
{
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void ResultModel::RemoveRows(const std::vector<bool>& remove)
{
    // Removals scattered through the list are done as one reset instead of one signal per row.
    beginResetModel();
    size_t kept = 0;
    // Kept rows slide down in order, and rows past the end of `remove` are kept. With flags
    // {false, true, false}, rows 0 and 2 stay and the list ends with 2 rows.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (i >= remove.size() || !remove[i])
            if (kept++ != i)
                m_rows[kept - 1] = std::move(m_rows[i]);
    m_rows.resize(kept);
    endResetModel();
}

void ResultModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    // Also gives back the memory the deque held.
    m_rows.shrink_to_fit();
    endResetModel();
}

void ResultModel::SetChecked(int row, bool checked)
{
    m_rows[static_cast<size_t>(row)].checked = checked;
    const QModelIndex cell = index(row, 0);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
}

void ResultModel::CheckAll()
{
    for (ResultRow& row : m_rows)
        row.checked = true;
    // One change notice spans all of column 0 instead of one notice per row.
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(Count() - 1, 0), {Qt::CheckStateRole});
}

void ResultModel::InvertChecks()
{
    for (ResultRow& row : m_rows)
        row.checked = !row.checked;
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(Count() - 1, 0), {Qt::CheckStateRole});
}

void ResultModel::SortByColumn(int column, bool descending)
{
    // Each row's key is built once, from its column text through SortKeys, and paired with the
    // row's old position.
    std::vector<std::pair<std::string, uint32_t>> keys;
    keys.reserve(m_rows.size());
    SortKeys sortKeys;
    for (size_t i = 0; i < m_rows.size(); ++i)
        keys.emplace_back(sortKeys.Of(m_columnText(m_rows[i], column)), static_cast<uint32_t>(i));
    auto byText = [](const auto& a, const auto& b) { return a.first < b.first; };
    // stable_sort keeps rows with equal keys in their current order; descending swaps the
    // arguments instead of negating the test, so equal rows keep that order there too.
    if (descending)
        std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) { return byText(b, a); });
    else
        std::stable_sort(keys.begin(), keys.end(), byText);

    // Views are told before any row moves, and the persistent indexes, such as the selection, are
    // collected while they still point at the old rows.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> newPosition(m_rows.size());
    std::deque<ResultRow> sorted;
    // newPosition maps old rows to new ones: when the sorted keys come from old rows 2, 0, 1, row
    // 2 goes to 0, row 0 to 1 and row 1 to 2.
    for (size_t i = 0; i < keys.size(); ++i) {
        newPosition[keys[i].second] = static_cast<int>(i);
        sorted.push_back(std::move(m_rows[keys[i].second]));
    }
    m_rows.swap(sorted);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before)
        after.push_back(index(newPosition[static_cast<size_t>(old.row())], old.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
