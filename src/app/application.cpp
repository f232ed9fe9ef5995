#include "app/application.h"

#include "app/main_window.h"
#include "app/splash.h"

bool CVskLumivoApp::InitInstance()
{
    CDlgStart splash;
    splash.exec();
    CVskLumivoDlg dialog;
    dialog.exec();
    return false;
}
