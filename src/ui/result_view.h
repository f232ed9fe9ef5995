#pragma once

#include <QTableView>

// The report view of a result list: grid lines, whole-row and multiple
// selection, rows of one fixed height. A table view keeps nothing per row,
// so a million rows cost the view no memory and scroll freely.
class ResultView : public QTableView {
    Q_OBJECT
public:
    explicit ResultView(QWidget* parent = nullptr);
};
