#pragma once
// The program's icon, drawn rather than shipped: an envelope with a red cross over it.

#include <QIcon>
#include <QPixmap>

QPixmap ProgramPixmap(int size);
QIcon ProgramIcon();
