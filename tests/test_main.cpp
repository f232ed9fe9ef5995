#include "ui/translations.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // No test may need a display or wait on a real window.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Nor reach outside this machine: what the main window fetches goes to
    // a proxy address where nothing listens; the tests' own server is on
    // the loopback, which no proxy is used for.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        setenv(name, "http://127.0.0.1:9", 1);
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    QApplication app(argc, argv);
    LoadQtTranslations(app); // as the program does: the standard texts are Chinese
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
