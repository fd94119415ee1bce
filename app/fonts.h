#pragma once
// The window's two faces, with fallbacks for machines that lack them, and colour emoji after them.

#include <QFont>

// "ＭＳ ゴシック", else an installed Japanese monospace face.
QFont GothicFont(int pixelSize, bool bold = false);
// "Courier New", else an installed monospace face.
QFont CourierFont(int pixelSize, bool bold = false);
