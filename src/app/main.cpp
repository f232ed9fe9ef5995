/*
 * Checks for a reachable display before any Qt object exists, printing alternatives and exiting
 * with 2 when there is none. Otherwise it raises the open-file limit, sets up the application's
 * name, desktop entry and translations, and runs the program to its end.
 */
#include "app/application.h"
#include "platform/display_check.h"
#include "platform/system_info.h"
#include "resources/maker.h"
#include "ui/translations.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // Checked before QApplication is built, because Qt's X11 platform plugin aborts when it cannot
    // connect to a display.
    if (!platform::DisplayReachable()) {
        std::fputs("Veskor·Lumivo's window found no display that answers (DISPLAY).\n"
                   "Its three tools also run without one, as commands: veskor-lumivo find, perm\n"
                   "and watch (see veskor-lumivo --help).\n"
                   "To see its window from another computer, log in with X11 forwarding:\n"
                   "    ssh -X root@this-server    and run the program from that session.\n"
                   "Or start a virtual display that listens on this machine only, for example\n"
                   "    Xvfb :1 -nolisten tcp &  then  DISPLAY=:1 veskor-lumivo\n"
                   "and view it through an SSH tunnel (never run an X or VNC server open to\n"
                   "all interfaces without a password).\n",
                   stderr);
        // Exit status 2 tells this case apart from a normal run, which exits with 0.
        return 2;
    }
    platform::RaiseOpenFileLimit();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(res::kAppName));
    QApplication::setDesktopFileName("veskor-lumivo"); // the menu entry the package installs
    LoadQtTranslations(app);
    // Run's result is ignored; reaching here means the main window has closed.
    Application().Run();
    return 0;
}
