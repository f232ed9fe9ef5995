#pragma once

#include "common/tool_page.h"
#include "monitor/file_change_page.h"
#include "search_permission/file_cacls_page.h"
#include "search_size_time/file_normal_page.h"

#include <QDialog>
#include <QIcon>

class QTabWidget;

// The main window: banner, the three tool tabs, and the link line below.
// Pages are children placed over the tab area, one visible at a time.
class CVskLumivoDlg : public QDialog {
    Q_OBJECT
public:
    CVskLumivoDlg();

    // The page rectangle in the window: the window shrunk by 20 on the
    // left and right, 100 at the top and 40 at the bottom.
    QRect PageRect() const;
    ToolPage* Page(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnInitDialog();
    void OnSelChangeTab(int index);
    void PlacePages();

    // Destroyed in reverse order: the monitor page first.
    CFileNormal m_pageNormal;
    CFileCacls m_pageCacls;
    CFileChange m_pageChange;
    QTabWidget* m_tab = nullptr;
    QIcon m_hIcon;
};
