#pragma once
// The program's icon, drawn rather than shipped: an envelope with a red cross over it. The
// installed icon files are rendered from the same drawing (desktop/pelmora.svg repeats it).

#include <QIcon>
#include <QImage>
#include <QPixmap>

// Needs no application object, so a build step can render it.
QImage ProgramImage(int size);
QPixmap ProgramPixmap(int size);
QIcon ProgramIcon();
