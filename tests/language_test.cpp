#include "app/main_window.h"
#include "fake_ui.h"
#include "page_driver.h"
#include "resources/resource_ids.h"
#include "size_time/size_time_page.h"
#include "temp_tree.h"
#include "ui/clickable_label.h"
#include "ui/desktop_interaction.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The texts of the buttons of the box shown now, which is then closed.
std::vector<std::string> ButtonsOfShownBox()
{
    std::vector<std::string> texts;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box || !box->isVisible())
            continue;
        for (QAbstractButton* button : box->buttons())
            texts.push_back(button->text().toStdString());
        box->close();
    }
    return texts;
}

// Qt's standard texts speak the program's language (the test runner loads
// the translations as the program does).
TEST(LanguageTest, StandardButtonsAreChinese)
{
    ui::DesktopInteraction desktop;
    const struct {
        ui::BoxButtons buttons;
        std::vector<std::string> texts;
    } cases[] = {
        {ui::BoxButtons::Ok, {"确定"}},
        {ui::BoxButtons::YesNo, {"是(&Y)", "否(&N)"}},
    };
    for (const auto& c : cases) {
        desktop.ShowMessageLater(nullptr, "text", "Veskor·Lumivo", ui::BoxIcon::Information, c.buttons,
                                 [](ui::BoxAnswer) {});
        EXPECT_EQ(ButtonsOfShownBox(), c.texts);
    }
}

std::string AccessibleName(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name).toStdString();
}

// A screen reader hears what the status line says now. (Setting the name
// also sends the name-changed event; that needs a platform with an
// accessibility bridge to be seen, which the offscreen one has not.)
TEST(AccessibilityTest, StatusLineNameFollowsItsText)
{
    FakeUi ui;
    TempTree t;
    t.File("a.txt");
    SizeTimePage page;
    page.Create(res::IDD_SIZE_TIME_PAGE, nullptr);
    PageDriver drive(page);
    QWidget* status = FindControl(&page, res::IDC_STATUS);
    EXPECT_EQ(AccessibleName(status), "功能描述：按照设定的时间/大小，查找文件。");
    drive.Type(res::IDC_PATH, t.Root());
    drive.Click(res::IDC_START);
    drive.WaitIdle();
    const std::string finished = "查找完毕!一共扫描文件夹:0个，文件1个。发现符合要求的条目数:1个。";
    EXPECT_EQ(drive.Text(res::IDC_STATUS), finished);
    EXPECT_EQ(AccessibleName(status), finished);
    EXPECT_EQ(AccessibleName(FindControl(&page, res::IDC_FORMAT_SAMPLE)), drive.Text(res::IDC_FORMAT_SAMPLE));
}

// The clickable texts are links a keyboard reaches and a screen reader can
// press; F1 opens the about box from anywhere in the window.
TEST(AccessibilityTest, ClickableTextsAndTheAboutKey)
{
    FakeUi ui;
    MainWindow window;
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* about = FindControlAs<ClickableLabel>(&window, res::IDC_ABOUT_LINK);
    auto* help = FindControlAs<ClickableLabel>(window.Page(0), res::IDC_HELP);
    for (ClickableLabel* label : {about, help}) {
        EXPECT_TRUE(label->focusPolicy() & Qt::TabFocus);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Link);
        EXPECT_EQ(accessible->text(QAccessible::Name), label->text());
        ASSERT_NE(accessible->actionInterface(), nullptr);
        EXPECT_TRUE(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }

    // Pressed through the interface, and with Space and Enter: the help box.
    ui.messages.clear();
    QAccessible::queryAccessibleInterface(help)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTest::keyClick(help, Qt::Key_Space);
    QTest::keyClick(help, Qt::Key_Return);
    ASSERT_EQ(ui.messages.size(), 3u);
    EXPECT_EQ(ui.messages[0].text.rfind("1、按照文件类型搜索", 0), 0u);

    // F1, with the focus in a page's edit box: the about box opens (closed
    // here at once, as its modal loop would otherwise wait 5 seconds).
    FindControl(window.Page(0), res::IDC_PATH)->setFocus();
    QString opened;
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = modal->windowTitle();
            modal->close();
        }
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    EXPECT_EQ(opened.toStdString(), "关于 Veskor·Lumivo工具");
}

} // namespace
