/*
 * Builds the main window from its template and places the three tool pages over the tab area,
 * showing only the chosen one. An application-wide event filter swallows Enter and Escape in this
 * window, passing Enter to the page holding the focused widget. Two delayed fetches start at the
 * end of SetUp: the version document after 2 s and the news feed after 4 s. Their results arrive
 * on this thread through CheckForUpdate and LoadNewsList, while a 5-second timer rotates the news
 * title through ShowNextNews.
 */
#include "app/main_window.h"

#include "app/about_box.h"
#include "app/stored_constants.h"
#include "core/display_text.h"
#include "core/documents.h"
#include "resources/maker.h"
#include "resources/pictures.h"
#include "resources/resource_ids.h"
#include "ui/clickable_label.h"
#include "ui/dialog_builder.h"
#include "ui/message_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QTabWidget>

namespace {

// Captions of the tabs, in tab order.
const char* const kTabCaptions[] = {"文件大小/时间查找", "文件权限查找", "文件动态监控"};

// The size is passed explicitly, so embedded zero bytes are kept and no strlen scan is done.
QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont NewsFont()
{
    QFont font;
    // A fallback list: Qt uses the first family that is installed.
    font.setFamilies({"宋体", "SimSun", "WenQuanYi Micro Hei", "Noto Sans CJK SC"});
    font.setPointSizeF(9.2);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

// The icon is loaded in the initializer list, so it is ready when SetUp sets it on the window.
MainWindow::MainWindow() : m_icon(res::LoadIcon(res::IDI_MAIN))
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    SetUp();
}

MainWindow::~MainWindow()
{
    // SetUp installs this filter on the whole application, so it must be removed before the window
    // goes, or key events would still be routed to it.
    qApp->removeEventFilter(this);
}

void MainWindow::SetUp()
{
    const DialogBuilder builder(res::FindTemplate(res::IDD_MAIN));
    builder.Build(this);
    setFixedSize(builder.DialogSize());
    setWindowIcon(m_icon);

    // The platform has no system menu to extend: the about item is offered
    // on the banner's context menu.
    QWidget* banner = FindControl(this, res::IDC_BANNER);
    banner->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is a local object shown modally; exec returns after a choice or dismissal, and the
    // click position is mapped to screen coordinates.
    connect(banner, &QWidget::customContextMenuRequested, this, [this, banner](const QPoint& position) {
        QMenu menu(this);
        menu.addAction(QString::fromUtf8(res::kAboutItem), this, &MainWindow::OnAboutClicked);
        menu.exec(banner->mapToGlobal(position));
    });

    m_tab = FindControlAs<QTabWidget>(this, res::IDC_TAB);
    // The tabs hold empty placeholder widgets; the real pages are separate children of the window
    // laid over the tab area.
    for (const char* caption : kTabCaptions)
        m_tab->addTab(new QWidget, QString::fromUtf8(caption));
    m_tab->setFocusPolicy(Qt::TabFocus);

    // Each page is created with the window as its parent, and only the size/time page is shown,
    // matching tab 0.
    m_sizeTimePage.Create(res::IDD_SIZE_TIME_PAGE, this);
    m_permissionPage.Create(res::IDD_PERMISSION_PAGE, this);
    m_monitorPage.Create(res::IDD_MONITOR_PAGE, this);
    m_sizeTimePage.show();
    PlacePages();

    auto* news = FindControlAs<ClickableLabel>(this, res::IDC_NEWS);
    news->setFont(NewsFont());
    news->setCursor(Qt::PointingHandCursor);
    connect(news, &ClickableLabel::clicked, this, &MainWindow::OnNewsClicked);
    auto* about = FindControlAs<ClickableLabel>(this, res::IDC_ABOUT_LINK);
    about->setStyleSheet("color: #0000ff;");
    connect(about, &ClickableLabel::clicked, this, &MainWindow::OnAboutClicked);
    // The keyboard's way to the about box, from anywhere in the window.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, &MainWindow::OnAboutClicked);

    m_newsTimer.setInterval(5000);
    connect(&m_newsTimer, &QTimer::timeout, this, &MainWindow::ShowNextNews);
    m_newsTimer.start();

    m_homeUrl = Unscrambled(StoredConstant::HomeUrl);
    m_defaultNewsTitle = Unscrambled(StoredConstant::DefaultNewsTitle);
    m_newsFeedUrl = Unscrambled(StoredConstant::NewsFeedUrl);
    m_updatePageUrl = Unscrambled(StoredConstant::UpdatePageUrl);
    m_versionInfoUrl = Unscrambled(StoredConstant::VersionInfoUrl);
    setWindowTitle(FromUtf8(res::kMainCaption + m_homeUrl));
    // Each page receives the same home address that is shown in the window title.
    for (ResultPage* page : std::initializer_list<ResultPage*> {&m_sizeTimePage, &m_permissionPage, &m_monitorPage})
        page->SetHomePage(m_homeUrl);
    m_newsUrl = m_homeUrl;
    m_newsTitle = m_defaultNewsTitle;

    // The index is set before currentChanged is connected, so setup does not trigger OnTabChosen.
    m_tab->setCurrentIndex(0);
    connect(m_tab, &QTabWidget::currentChanged, this, &MainWindow::OnTabChosen);
    // Enter and Escape never close the window nor press a button in it;
    // a page may start its search on Enter.
    qApp->installEventFilter(this);

    // The fetch objects are the last members, so they are destroyed first; their destructors
    // cancel and join before the strings and pages that the callbacks use go away.
    m_versionFetch = std::make_unique<DelayedFetch>(this, 2000, m_versionInfoUrl,
                                                    [this](int, const std::string& text) { CheckForUpdate(text); });
    m_newsFetch = std::make_unique<DelayedFetch>(
        this, 4000, m_newsFeedUrl, [this](int downloaded, const std::string& text) { LoadNewsList(downloaded, text); });
}

ToolPage* MainWindow::Page(int index)
{
    ToolPage* const pages[] = {&m_sizeTimePage, &m_permissionPage, &m_monitorPage};
    // Any index outside 0 to 2 gives nullptr; for example, -1 from currentChanged when no tab is
    // current.
    return index >= 0 && index < 3 ? pages[index] : nullptr;
}

void MainWindow::OnTabChosen(int index)
{
    // All three pages are hidden first, so a stale one never stays visible; setFocus then takes
    // focus away from a control on a page that is now hidden.
    m_permissionPage.hide();
    m_sizeTimePage.hide();
    m_monitorPage.hide();
    if (ToolPage* page = Page(index))
        page->show();
    setFocus();
}

QRect MainWindow::PageRect() const
{
    // For a 900×600 window this yields a rectangle at (20, 100) with size 860×460, that is width −
    // 40 and height − 140.
    return rect().adjusted(20, 100, -20, -40);
}

void MainWindow::PlacePages()
{
    // Page 0 is raised last, so it ends up topmost.
    for (ToolPage* page : {Page(2), Page(1), Page(0)}) {
        page->setGeometry(PageRect());
        page->raise();
    }
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    PlacePages();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enterOrEscape = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
        auto* widget = watched->isWidgetType() ? static_cast<QWidget*>(watched) : nullptr;
        // A clickable text acts on Enter itself.
        if (enterOrEscape && widget && widget->window() == this && !qobject_cast<ClickableLabel*>(widget)) {
            if (key != Qt::Key_Escape)
                for (int i = 0; i < 3; ++i)
                    if (Page(i)->isAncestorOf(widget))
                        Page(i)->OnEnterKey(widget);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MainWindow::CheckForUpdate(const std::string& versionDocument)
{
    // When no newer version is offered, nothing is shown.
    const VersionInfo info = ParseVersionDocument(versionDocument);
    if (!OffersNewerVersion(info.version))
        return;
    // Asked without a modal loop: the window stays usable meanwhile.
    ui::Ui().ShowMessageLater(this, UpdateQuestion(info), res::kAppName, ui::BoxIcon::Information,
                                    ui::BoxButtons::YesNo, [this, info](ui::BoxAnswer answer) {
                                        // Only Yes opens the update page; any other answer does
                                        // nothing.
                                        if (answer == ui::BoxAnswer::Yes)
                                            ui::Ui().Open(UpdatePage(info, m_updatePageUrl));
                                    });
}

void MainWindow::LoadNewsList(int downloaded, const std::string& newsDocument)
{
    // The list is cleared and rotation restarts from the first item on each load; a failed
    // download falls back to the home address, the default title and colour code "7".
    m_newsItems.clear();
    m_newsPos = 0;
    if (!downloaded) {
        m_newsUrl = m_homeUrl;
        m_newsTitle = m_defaultNewsTitle;
        m_newsColor = "7";
        return;
    }
    m_newsItems = ParseNewsDocument(newsDocument);
}

void MainWindow::ShowNextNews()
{
    // With no items, each tick shows the fallback title again.
    if (m_newsItems.empty()) {
        m_newsUrl = m_homeUrl;
        m_newsTitle = m_defaultNewsTitle;
        m_newsColor = "7";
    } else {
        // Wraps around; with 3 items the order is 0, 1, 2, 0, and so on.
        if (m_newsPos >= m_newsItems.size())
            m_newsPos = 0;
        const NewsItem item = ParseNewsItem(m_newsItems[m_newsPos++]);
        m_newsUrl = item.url;
        // The fetched title is shortened by CutAtCharacter to kShownFetchedBytes and passed
        // through EscapeControls before it is displayed.
        m_newsTitle = EscapeControls(CutAtCharacter(item.title, kShownFetchedBytes));
        m_newsColor = item.color;
    }
    ShowNewsTitle();
}

void MainWindow::ShowNewsTitle()
{
    auto* news = FindControlAs<QLabel>(this, res::IDC_NEWS);
    ShowLabelText(news, FromUtf8(m_newsTitle));
    QPalette palette = news->palette();
    // The colour comes from the item's text code through NewsColor and is applied to the label's
    // text colour.
    palette.setColor(QPalette::WindowText, QColor::fromRgb(::NewsColor(m_newsColor)));
    news->setPalette(palette);
}

void MainWindow::OnNewsClicked()
{
    // An empty address falls back to the home address; an address that is not a web address is
    // silently ignored.
    if (m_newsUrl.empty())
        m_newsUrl = m_homeUrl;
    // A link from a fetched document is opened only as a web address.
    if (IsWebAddress(m_newsUrl))
        ui::Ui().Open(m_newsUrl);
}

void MainWindow::OnAboutClicked()
{
    // The box is modal and lives on the stack; exec returns once OK or its own timer closes it.
    AboutBox about(this);
    about.exec();
}
