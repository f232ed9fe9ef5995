#include "app/main_window.h"

#include "common/dialog_builder.h"
#include "resources/pictures.h"
#include "resources/resource_ids.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>

namespace {

// Captions of the tabs, in tab order.
const char* const kTabCaptions[] = {"文件大小/时间查找", "文件权限查找", "文件动态监控"};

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

void CVskLumivoDlg::OnInitDialog()
{
    const DialogBuilder builder(res::FindTemplate(res::IDD_MAIN));
    builder.Build(this);
    setFixedSize(builder.DialogSize());
    setWindowIcon(m_hIcon);

    m_tab = FindControlAs<QTabWidget>(this, res::IDC_TAB);
    for (const char* caption : kTabCaptions)
        m_tab->addTab(new QWidget, QString::fromUtf8(caption));
    m_tab->setFocusPolicy(Qt::TabFocus);

    m_pageNormal.Create(res::IDD_SIZE_TIME_PAGE, this);
    m_pageCacls.Create(res::IDD_PERMISSION_PAGE, this);
    m_pageChange.Create(res::IDD_MONITOR_PAGE, this);
    m_pageNormal.show();
    PlacePages();

    FindControl(this, res::IDC_NEWS)->setFont(NewsFont());
    FindControlAs<QLabel>(this, res::IDC_ABOUT_LINK)->setStyleSheet("color: #0000ff;");

    m_tab->setCurrentIndex(0);
    connect(m_tab, &QTabWidget::currentChanged, this, &CVskLumivoDlg::OnSelChangeTab);
    // Enter and Escape never close the window nor press a button in it;
    // a page may start its search on Enter.
    qApp->installEventFilter(this);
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
