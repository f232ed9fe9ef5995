/*
 * Runs the main window modally and returns once it closes.
 */
#include "app/vsk_app.h"

#include "app/main_window.h"

bool CVskLumivoApp::InitInstance()
{
    CVskLumivoDlg dialog;
    dialog.exec();
    return false;
}
