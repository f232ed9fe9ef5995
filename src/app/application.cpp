/*
 * Shows the splash modally, then the main window modally.
 */
#include "app/application.h"

#include "app/main_window.h"
#include "app/splash.h"

bool Application::Run()
{
    Splash splash;
    splash.exec();
    MainWindow dialog;
    dialog.exec();
    return false;
}
