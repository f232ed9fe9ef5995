#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// Installs the Simplified Chinese qtbase translator, owned by the application. If it cannot be
// loaded, it is deleted and the default locale stays unchanged.
bool LoadQtTranslations(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    if (!translator->load(chinese, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QLocale::setDefault(chinese); // dates in the dialogs, too
    return QCoreApplication::installTranslator(translator);
}
