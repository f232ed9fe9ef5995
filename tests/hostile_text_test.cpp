#include "fake_ui.h"
#include "monitor/monitor_page.h"
#include "permission/permission_page.h"
#include "resources/resource_ids.h"
#include "size_time/size_time_page.h"
#include "temp_tree.h"
#include "ui/desktop_interaction.h"
#include "ui/dialog_builder.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <sys/inotify.h>

namespace {

// Tells whether a file was opened since the last call.
class OpenWatch {
public:
    explicit OpenWatch(const std::string& path) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(::inotify_add_watch(m_fd, path.c_str(), IN_OPEN), 0);
    }
    ~OpenWatch() { ::close(m_fd); }
    bool Opened()
    {
        char events[4096];
        bool any = false;
        while (::read(m_fd, events, sizeof events) > 0)
            any = true;
        return any;
    }

private:
    int m_fd;
};

// A name or path that looks like markup is shown as it is. As markup, an
// <img> would make the window read any file the name points to (a FIFO
// blocks it, /dev/zero fills the memory).
class HostileTextTest : public ::testing::Test {
protected:
    HostileTextTest()
    {
        QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdString(image), "PNG");
    }
    TempTree t;
    const std::string image = t / "picture.png";
    const std::string markup = "<img src=" + image + ">";
};

TEST_F(HostileTextTest, LabelsShowMarkupAsText)
{
    OpenWatch watch(image);
    QLabel control(QString::fromStdString(markup)); // the detector sees a rich-text label read the file
    control.grab();
    ASSERT_TRUE(watch.Opened());

    SizeTimePage sizeTime;
    sizeTime.Create(res::IDD_SIZE_TIME_PAGE, nullptr);
    PermissionPage permission;
    permission.Create(res::IDD_PERMISSION_PAGE, nullptr);
    FakeUi ui;
    MonitorPage monitor(t / "");
    monitor.Create(res::IDD_MONITOR_PAGE, nullptr);
    for (QWidget* page : std::initializer_list<QWidget*> {&sizeTime, &permission, &monitor}) {
        for (QLabel* label : page->findChildren<QLabel*>()) {
            if (!label->pixmap().isNull())
                continue;
            label->setText(QString::fromStdString(markup));
            label->grab();
            EXPECT_EQ(label->text().toStdString(), markup) << label->objectName().toStdString();
        }
    }
    EXPECT_FALSE(watch.Opened());
}

TEST_F(HostileTextTest, BoxesShowMarkupAsText)
{
    OpenWatch watch(image);
    ui::DesktopInteraction desktop;
    desktop.ShowMessageLater(nullptr, "项目: " + markup + " 删除失败！", "Veskor·Lumivo", ui::BoxIcon::Warning,
                             ui::BoxButtons::Ok, [](ui::BoxAnswer) {});
    QMessageBox* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<QMessageBox*>(widget))
            box = found;
    ASSERT_NE(box, nullptr);
    box->grab();
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_FALSE(watch.Opened());
    box->close();
}

} // namespace
