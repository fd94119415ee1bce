#include "app/fonts.h"

#include <QStringList>

namespace {

// Before the generic family: the faces fontconfig would pick for it draw some emoji in black and
// white, and mail means them in colour. It comes after the text faces, which draw the digits and
// symbols that the emoji face also holds.
const QString kEmoji = QStringLiteral("Noto Color Emoji");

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
    const QStringList families = {QStringLiteral("ＭＳ ゴシック"),
                                  QStringLiteral("MS Gothic"),
                                  QStringLiteral("Noto Sans Mono CJK JP"),
                                  QStringLiteral("Noto Sans CJK JP"),
                                  kEmoji,
                                  QStringLiteral("monospace")};
    return MakeFont(families, pixelSize, bold);
}

QFont CourierFont(int pixelSize, bool bold) {
    const QStringList families = {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                                  QStringLiteral("DejaVu Sans Mono"), kEmoji,
                                  QStringLiteral("monospace")};
    return MakeFont(families, pixelSize, bold);
}
