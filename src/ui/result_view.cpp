/*
 * Sets up a read-only table view for result rows: whole rows are selected, several at a time, rows
 * keep one fixed height with no row header, and column titles are left-aligned and clickable.
 */
#include "ui/result_view.h"

#include <QHeaderView>

ResultView::ResultView(QWidget* parent) : QTableView(parent)
{
    setShowGrid(true);
    setWordWrap(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height follows the font: with a font 16 pixels high, every row is 20. The header is
    // hidden, but its fixed section size still sets each row's height.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}
