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
#include <QTabWidget>

namespace {

// Captions of the tabs, in tab order.
const char* const kTabCaptions[] = {"文件大小/时间查找", "文件权限查找", "文件动态监控"};

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont NewsFont()
{
    QFont font;
    font.setFamilies({"宋体", "SimSun", "WenQuanYi Micro Hei", "Noto Sans CJK SC"});
    font.setPointSizeF(9.2);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

CVskLumivoDlg::CVskLumivoDlg() : m_hIcon(res::LoadIcon(res::IDI_MAIN))
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    OnInitDialog();
}

CVskLumivoDlg::~CVskLumivoDlg()
{
    qApp->removeEventFilter(this);
}

void CVskLumivoDlg::OnInitDialog()
{
    const DialogBuilder builder(res::FindTemplate(res::IDD_MAIN));
    builder.Build(this);
    setFixedSize(builder.DialogSize());
    setWindowIcon(m_hIcon);

    // The platform has no system menu to extend: the about item is offered
    // on the banner's context menu.
    QWidget* banner = FindControl(this, res::IDC_BANNER);
    banner->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(banner, &QWidget::customContextMenuRequested, this, [this, banner](const QPoint& position) {
        QMenu menu(this);
        menu.addAction(QString::fromUtf8(res::kAboutItem), this, &CVskLumivoDlg::OnAboutClicked);
        menu.exec(banner->mapToGlobal(position));
    });

    m_tab = FindControlAs<QTabWidget>(this, res::IDC_TAB);
    for (const char* caption : kTabCaptions)
        m_tab->addTab(new QWidget, QString::fromUtf8(caption));
    m_tab->setFocusPolicy(Qt::TabFocus);

    m_pageNormal.Create(res::IDD_SIZE_TIME_PAGE, this);
    m_pageCacls.Create(res::IDD_PERMISSION_PAGE, this);
    m_pageChange.Create(res::IDD_MONITOR_PAGE, this);
    m_pageNormal.show();
    PlacePages();

    auto* news = FindControlAs<ClickableLabel>(this, res::IDC_NEWS);
    news->setFont(NewsFont());
    news->setCursor(Qt::PointingHandCursor);
    connect(news, &ClickableLabel::clicked, this, &CVskLumivoDlg::OnNewsClicked);
    auto* about = FindControlAs<ClickableLabel>(this, res::IDC_ABOUT_LINK);
    about->setStyleSheet("color: #0000ff;");
    connect(about, &ClickableLabel::clicked, this, &CVskLumivoDlg::OnAboutClicked);

    m_newsTimer.setInterval(5000);
    connect(&m_newsTimer, &QTimer::timeout, this, &CVskLumivoDlg::OnTimer);
    m_newsTimer.start();

    m_homeUrl = Unscrambled(StoredConstant::HomeUrl);
    m_defaultNewsTitle = Unscrambled(StoredConstant::DefaultNewsTitle);
    m_newsFeedUrl = Unscrambled(StoredConstant::NewsFeedUrl);
    m_updatePageUrl = Unscrambled(StoredConstant::UpdatePageUrl);
    m_versionInfoUrl = Unscrambled(StoredConstant::VersionInfoUrl);
    setWindowTitle(FromUtf8(res::kMainCaption + m_homeUrl));
    for (ResultPage* page : std::initializer_list<ResultPage*> {&m_pageNormal, &m_pageCacls, &m_pageChange})
        page->SetHomePage(m_homeUrl);
    m_newsUrl = m_homeUrl;
    m_newsTitle = m_defaultNewsTitle;

    m_tab->setCurrentIndex(0);
    connect(m_tab, &QTabWidget::currentChanged, this, &CVskLumivoDlg::OnSelChangeTab);
    // Enter and Escape never close the window nor press a button in it;
    // a page may start its search on Enter.
    qApp->installEventFilter(this);

    m_versionFetch = std::make_unique<DelayedFetch>(this, 2000, m_versionInfoUrl,
                                                    [this](int, const std::string& text) { CheckForUpdate(text); });
    m_newsFetch = std::make_unique<DelayedFetch>(
        this, 4000, m_newsFeedUrl, [this](int downloaded, const std::string& text) { LoadNewsList(downloaded, text); });
}

ToolPage* CVskLumivoDlg::Page(int index)
{
    ToolPage* const pages[] = {&m_pageNormal, &m_pageCacls, &m_pageChange};
    return index >= 0 && index < 3 ? pages[index] : nullptr;
}

void CVskLumivoDlg::OnSelChangeTab(int index)
{
    m_pageCacls.hide();
    m_pageNormal.hide();
    m_pageChange.hide();
    if (ToolPage* page = Page(index))
        page->show();
    setFocus();
}

QRect CVskLumivoDlg::PageRect() const
{
    return rect().adjusted(20, 100, -20, -40);
}

void CVskLumivoDlg::PlacePages()
{
    for (ToolPage* page : {Page(2), Page(1), Page(0)}) {
        page->setGeometry(PageRect());
        page->raise();
    }
}

void CVskLumivoDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    PlacePages();
}

bool CVskLumivoDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enterOrEscape = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
        auto* widget = watched->isWidgetType() ? static_cast<QWidget*>(watched) : nullptr;
        if (enterOrEscape && widget && widget->window() == this) {
            if (key != Qt::Key_Escape)
                for (int i = 0; i < 3; ++i)
                    if (Page(i)->isAncestorOf(widget))
                        Page(i)->OnEnterKey(widget);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CVskLumivoDlg::CheckForUpdate(const std::string& versionDocument)
{
    const VersionInfo info = ParseVersionDocument(versionDocument);
    if (!OffersNewerVersion(info.version))
        return;
    // Asked without a modal loop: the window stays usable meanwhile.
    ui::Ui().ShowMessageLater(this, UpdateQuestion(info), res::kAppName, ui::BoxIcon::Information,
                                    ui::BoxButtons::YesNo, [this, info](ui::BoxAnswer answer) {
                                        if (answer == ui::BoxAnswer::Yes)
                                            ui::Ui().Open(UpdatePage(info, m_updatePageUrl));
                                    });
}

void CVskLumivoDlg::LoadNewsList(int downloaded, const std::string& newsDocument)
{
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

void CVskLumivoDlg::OnTimer()
{
    if (m_newsItems.empty()) {
        m_newsUrl = m_homeUrl;
        m_newsTitle = m_defaultNewsTitle;
        m_newsColor = "7";
    } else {
        if (m_newsPos >= m_newsItems.size())
            m_newsPos = 0;
        const NewsItem item = ParseNewsItem(m_newsItems[m_newsPos++]);
        m_newsUrl = item.url;
        m_newsTitle = EscapeControls(CutAtCharacter(item.title, kShownFetchedBytes));
        m_newsColor = item.color;
    }
    ShowNewsTitle();
}

void CVskLumivoDlg::ShowNewsTitle()
{
    auto* news = FindControlAs<QLabel>(this, res::IDC_NEWS);
    news->setText(FromUtf8(m_newsTitle));
    QPalette palette = news->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(::NewsColor(m_newsColor)));
    news->setPalette(palette);
}

void CVskLumivoDlg::OnNewsClicked()
{
    if (m_newsUrl.empty())
        m_newsUrl = m_homeUrl;
    // A link from a fetched document is opened only as a web address.
    if (IsWebAddress(m_newsUrl))
        ui::Ui().Open(m_newsUrl);
}

void CVskLumivoDlg::OnAboutClicked()
{
    CAboutDlg about(this);
    about.exec();
}
