#pragma once

#include "app/delayed_fetch.h"
#include "monitor/monitor_page.h"
#include "permission/permission_page.h"
#include "size_time/size_time_page.h"
#include "ui/tool_page.h"

#include <QDialog>
#include <QIcon>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

class QTabWidget;

// The main window: banner, the three tool tabs, and the link line below;
// the update notice and the (hidden) news line. Pages are children placed
// over the tab area, one visible at a time.
class MainWindow : public QDialog {
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    // The page rectangle in the window: the window shrunk by 20 on the
    // left and right, 100 at the top and 40 at the bottom.
    QRect PageRect() const;
    ToolPage* Page(int index);

    // What the two background fetches hand over, on this thread.
    void CheckForUpdate(const std::string& versionDocument);
    void LoadNewsList(int downloaded, const std::string& newsDocument);
    // Every 5 seconds: the next news item.
    void ShowNextNews();
    void OnNewsClicked();
    void OnAboutClicked();
    const std::string& NewsTitle() const { return m_newsTitle; }
    const std::string& NewsUrl() const { return m_newsUrl; }
    const std::string& NewsColor() const { return m_newsColor; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetUp();
    void OnTabChosen(int index);
    void PlacePages();
    void ShowNewsTitle();

    // Destroyed in reverse order: the monitor page first.
    SizeTimePage m_sizeTimePage;
    PermissionPage m_permissionPage;
    MonitorPage m_monitorPage {OperationLog::DefaultFolder()};
    std::string m_homeUrl;
    std::string m_defaultNewsTitle;
    std::string m_newsFeedUrl;
    std::string m_updatePageUrl;
    std::string m_versionInfoUrl;
    QTabWidget* m_tab = nullptr;
    QIcon m_icon;
    std::vector<std::string> m_newsItems;
    size_t m_newsPos = 0; // the next item to show
    std::string m_newsUrl;
    std::string m_newsTitle;
    std::string m_newsColor;
    QTimer m_newsTimer;
    std::unique_ptr<DelayedFetch> m_versionFetch;
    std::unique_ptr<DelayedFetch> m_newsFetch;
};
