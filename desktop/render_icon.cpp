// Renders the program's icon as the PNG files of the installed icon theme:
//   pelmora-render-icon <folder> <size>...  writes <folder>/<size>x<size>/pelmora.png

#include "app/program_icon.h"

#include <QDir>
#include <QString>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <folder> <size>...\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const int size = QString::fromLatin1(argv[i]).toInt();
        const QString subfolder = QStringLiteral("%1/%2x%2").arg(folder).arg(size);
        if (size <= 0 || !QDir().mkpath(subfolder) ||
            !ProgramImage(size).save(subfolder + QStringLiteral("/pelmora.png"))) {
            std::fprintf(stderr, "cannot write the %s pixel icon under %s\n", argv[i], argv[1]);
            return 1;
        }
    }
    return 0;
}
