#pragma once

#include "core/result_row.h"

#include <QAbstractTableModel>

#include <deque>
#include <functional>
#include <string>
#include <vector>

struct ResultColumn {
    const char* header;
    Qt::Alignment alignment;
    int width; // pixels
};

// The rows of a result list. Texts are made from the compact rows only
// when a cell is shown, sorted or exported, so a million rows stay cheap.
class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The raw text of a column of a row (names as their bytes).
    using ColumnText = std::function<std::string(const ResultRow&, int column)>;

    ResultModel(std::vector<ResultColumn> columns, ColumnText columnText, QObject* parent = nullptr);
    // Rows `standsOut` picks are shown in red.
    using RowTest = std::function<bool(const ResultRow&)>;
    void SetStandsOut(RowTest standsOut) { m_standsOut = std::move(standsOut); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const ResultRow& Row(int row) const { return m_rows[static_cast<size_t>(row)]; }
    int Count() const { return static_cast<int>(m_rows.size()); }
    std::string Text(int row, int column) const { return m_columnText(Row(row), column); }

    // Appends rows, numbering each with the row count before it plus 1.
    void Append(std::vector<ResultRow>&& rows);
    // Puts numbered rows at the top, one after the other: the last ends on
    // top.
    void PrependNumbered(std::vector<ResultRow>&& rows);
    void RemoveRow(int row);
    // Removes the rows marked in `remove` (one flag per row) at once.
    void RemoveRows(const std::vector<bool>& remove);
    void Clear();
    void CheckAll();
    void InvertChecks();
    void SetChecked(int row, bool checked);
    // Orders the rows by the text of `column`, ignoring the case of ASCII
    // letters; texts compare as text, so "10" comes before "9".
    void SortByColumn(int column, bool descending);

private:
    std::vector<ResultColumn> m_columns;
    ColumnText m_columnText;
    RowTest m_standsOut;
    std::deque<ResultRow> m_rows; // grows without moving what it holds
};
