/*
 * Tests the main window and the builder that lays out dialogs from templates, using Qt widgets
 * under gtest. The window tests check the caption and tab texts, and that exactly the chosen tab's
 * page is visible, with all three pages sharing one geometry. They also check the hidden news
 * labels, the blue about link, and that Escape and Enter never end the dialog. Enter in the path
 * field starts a search, and closing ends the modal run and, on destruction, a running search
 * within two seconds. The builder tests check that dialog units scale with the font and that every
 * built control gets an accessible name.
 */
#include "app/main_window.h"
#include "fake_ui.h"
#include "page_driver.h"
#include "resources/resource_ids.h"
#include "temp_tree.h"
#include "ui/dialog_builder.h"

#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace res;

// Only indices 0 to 2 are checked, so comparing with a one-element vector shows that exactly one
// page is visible.
std::vector<int> VisiblePages(MainWindow& dialog)
{
    std::vector<int> visible;
    for (int i = 0; i < 3; ++i)
        if (dialog.Page(i)->isVisible())
            visible.push_back(i);
    return visible;
}

TEST(MainWindowTest, CaptionTabsAndPages)
{
    MainWindow dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Veskor·Lumivo工具 V2.4 - http://www.vsklumivo.example/");
    auto* tab = FindControlAs<QTabWidget>(&dialog, res::IDC_TAB);
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->count(), 3);
    EXPECT_EQ(tab->tabText(0).toStdString(), "文件大小/时间查找");
    EXPECT_EQ(tab->tabText(1).toStdString(), "文件权限查找");
    EXPECT_EQ(tab->tabText(2).toStdString(), "文件动态监控");

    EXPECT_EQ(tab->currentIndex(), 0);
    EXPECT_EQ(VisiblePages(dialog), std::vector<int>{0});
    tab->setCurrentIndex(2);
    EXPECT_EQ(VisiblePages(dialog), std::vector<int>{2});
    tab->setCurrentIndex(1);
    EXPECT_EQ(VisiblePages(dialog), std::vector<int>{1});

    // The pages are inset 20 on the left and right, 100 at the top and 40 at the bottom. An
    // 800×600 dialog would give QRect(20, 100, 760, 460).
    const QRect expected = dialog.rect().adjusted(20, 100, -20, -40);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dialog.Page(i)->geometry(), expected) << i;
}

TEST(MainWindowTest, NewsLineHiddenAboutLinkShown)
{
    MainWindow dialog;
    dialog.show();
    auto* news = FindControlAs<QLabel>(&dialog, res::IDC_NEWS);
    auto* link = FindControlAs<QLabel>(&dialog, res::IDC_ABOUT_LINK);
    ASSERT_TRUE(news && link);
    EXPECT_FALSE(news->isVisible());
    EXPECT_EQ(news->text().toStdString(), "Veskor·Lumivo工具");
    // A label with this text must be hidden as well. If no label matches, the loop checks nothing.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text() == QString::fromUtf8("快递:")) {
            EXPECT_FALSE(label->isVisible());
        }
    }
    EXPECT_TRUE(link->isVisible());
    EXPECT_EQ(link->text().toStdString(), "软件说明");
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(link->accessibleName().toStdString(), "软件说明");
}

TEST(MainWindowTest, EnterAndEscapeDoNothing)
{
    MainWindow dialog;
    dialog.show();
    auto* tab = FindControlAs<QTabWidget>(&dialog, res::IDC_TAB);
    // Each key is sent to the dialog, the tab widget and the first page in turn. A result of 0
    // with the dialog still visible shows that neither accept nor reject ran.
    for (QWidget* target : {static_cast<QWidget*>(&dialog), static_cast<QWidget*>(tab), static_cast<QWidget*>(dialog.Page(0))}) {
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(target, key);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), 0);
        }
    }
}

TEST(MainWindowTest, EnterInAStartFieldStartsThePage)
{
    TempTree t;
    t.File("found");
    FakeUi ui;
    MainWindow dialog;
    dialog.show();
    auto* page = static_cast<ResultPage*>(dialog.Page(0));
    PageDriver drive(*page);
    drive.Type(res::IDC_PATH, t.Root());

    // Enter on the list or a button starts nothing.
    QTest::keyClick(page->View(), Qt::Key_Return);
    QTest::keyClick(FindControl(page, res::IDC_STOP), Qt::Key_Return);
    EXPECT_FALSE(page->IsWorking());
    EXPECT_EQ(page->Model().Count(), 0);

    // Only Enter in the path field starts the search. WaitIdle lets it finish, so the one file in
    // the tree gives exactly one row.
    QTest::keyClick(FindControl(page, res::IDC_PATH), Qt::Key_Return);
    drive.WaitIdle();
    EXPECT_EQ(page->Model().Count(), 1);
    EXPECT_TRUE(dialog.isVisible());
}

TEST(MainWindowTest, ClosingWhileAPageSearchesEndsAtOnce)
{
    FakeUi ui;
    auto dialog = std::make_unique<MainWindow>();
    auto* page = static_cast<ResultPage*>(dialog->Page(0));
    PageDriver drive(*page);
    // A filter that matches nothing, searched from "/", keeps the page working with no rows when
    // the window is closed.
    drive.Type(res::IDC_FILTER, "no-such-name-7d1e");
    drive.Type(res::IDC_PATH, "/");
    drive.Click(res::IDC_START);
    ASSERT_TRUE(page->IsWorking());
    // A zero-delay timer fires only once exec's event loop is running, so close happens inside the
    // modal run and exec returns Rejected.
    QTimer::singleShot(0, dialog.get(), [&] { dialog->close(); });
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
    const auto start = std::chrono::steady_clock::now();
    dialog.reset(); // destroying the window ends the page's worker
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(MainWindowTest, ClosingEndsTheModalRun)
{
    MainWindow dialog;
    QTimer::singleShot(0, &dialog, [&] { dialog.close(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

TEST(DialogBuilderTest, DialogUnitsFollowTheFont)
{
    const DialogBuilder builder(res::FindTemplate(res::IDD_MAIN));
    // The height must be one font height, so 8 vertical units make one line. The last check uses
    // the width of 4 horizontal units as a step: 400 units must be 100 such steps.
    const QRect unit = builder.ToPixels(4, 8, 4, 8);
    EXPECT_GT(unit.width(), 0);
    EXPECT_EQ(unit.height(), QFontMetrics(builder.Font()).height());
    // The dialog size is the template's 460 by 365 units converted.
    EXPECT_EQ(builder.DialogSize(), builder.ToPixels(0, 0, 460, 365).size());
    EXPECT_EQ(builder.ToPixels(400, 0, 0, 0).x(), unit.width() * 100);
}

TEST(DialogBuilderTest, EveryControlHasAnAccessibleName)
{
    for (int id : {IDD_ABOUT, IDD_MAIN, IDD_SIZE_TIME_PAGE, IDD_PERMISSION_PAGE, IDD_MONITOR_PAGE, IDD_SPLASH}) {
        QWidget host;
        DialogBuilder(res::FindTemplate(id)).Build(&host);
        // Direct children only. The count must match the template, so each template control yields
        // exactly one top-level widget.
        const QList<QWidget*> controls = host.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        EXPECT_EQ(controls.size(), static_cast<qsizetype>(res::FindTemplate(id).controls.size())) << id;
        for (const QWidget* control : controls)
            EXPECT_FALSE(control->accessibleName().isEmpty()) << id << " " << control->objectName().toStdString();
    }
    QWidget page;
    DialogBuilder(res::FindTemplate(IDD_SIZE_TIME_PAGE)).Build(&page);
    EXPECT_EQ(FindControl(&page, IDC_PATH)->accessibleName().toStdString(), "查找目录");
    EXPECT_EQ(FindControl(&page, IDC_SIZE_MAX)->accessibleName().toStdString(), "大小上限");
    EXPECT_EQ(FindControl(&page, IDC_START)->accessibleName().toStdString(), "开始");
}

} // namespace
