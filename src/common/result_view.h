#pragma once

#include <QTreeView>

// The report view of a result list: whole-row and multiple selection,
// grid lines, rows of one height so that a million of them scroll freely.
class ResultView : public QTreeView {
    Q_OBJECT
public:
    explicit ResultView(QWidget* parent = nullptr);
};
