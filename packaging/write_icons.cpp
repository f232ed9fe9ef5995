// Writes the program's own picture as the PNG files of the desktop's icon
// theme, for the package: FOLDER/<size>x<size>/apps/veskor-lumivo.png.
#include "resources/pictures.h"
#include "resources/resource_ids.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: write_icons FOLDER\n", stderr);
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QIcon icon = res::LoadIcon(res::IDI_MAIN);
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString folder = QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        if (!QDir().mkpath(folder) || !icon.pixmap(size).save(folder + "/veskor-lumivo.png")) {
            std::fprintf(stderr, "write_icons: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
