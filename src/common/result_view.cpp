/*
 * Sets up a QTreeView as a flat, read-only, row-selecting report list and gives it a delegate that
 * draws the cell grid lines.
 */
#include "common/result_view.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Draws the grid lines a report list shows between its cells.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        // Saving and restoring keeps the changed pen from reaching later painting with the same
        // painter.
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        // Each cell draws only its bottom and right edges, so neighbouring cells form the full
        // grid without doubled lines.
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

} // namespace

ResultView::ResultView(QWidget* parent) : QTreeView(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Equal heights let the view compute row positions instead of measuring each row.
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAllColumnsShowFocus(true);
    // Right clicks emit customContextMenuRequested for the owner to handle.
    setContextMenuPolicy(Qt::CustomContextMenu);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new GridDelegate(this));
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
}
