#include "app/application.h"
#include "platform/display_check.h"
#include "platform/system_info.h"
#include "resources/maker.h"
#include "ui/translations.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (!platform::DisplayReachable()) {
        std::fputs("Veskor·Lumivo is a windowed program and found no display that answers (DISPLAY).\n"
                   "To see its window from another computer, log in with X11 forwarding:\n"
                   "    ssh -X root@this-server    and run the program from that session.\n"
                   "Or start a virtual display that listens on this machine only, for example\n"
                   "    Xvfb :1 -nolisten tcp &  then  DISPLAY=:1 ./build/veskor-lumivo\n"
                   "and view it through an SSH tunnel (never run an X or VNC server open to\n"
                   "all interfaces without a password).\n",
                   stderr);
        return 2;
    }
    platform::RaiseOpenFileLimit();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(res::kAppName));
    LoadQtTranslations(app);
    Application().Run();
    return 0;
}
