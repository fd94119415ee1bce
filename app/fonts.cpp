#include "app/fonts.h"

#include <QStringList>

namespace {

QFont MakeFont(const QStringList& families, int pixelSize, bool bold) {
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

QFont GothicFont(int pixelSize, bool bold) {
    const QStringList families = {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                                  QStringLiteral("Noto Sans Mono CJK JP"),
                                  QStringLiteral("Noto Sans CJK JP"), QStringLiteral("monospace")};
    return MakeFont(families, pixelSize, bold);
}

QFont CourierFont(int pixelSize, bool bold) {
    const QStringList families = {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                                  QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")};
    return MakeFont(families, pixelSize, bold);
}
