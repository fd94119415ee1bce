/*
 * Paints the icon on a 32-unit grid scaled to the requested square size: an outlined cream
 * envelope with its flap, then a red cross over its lower right corner, on a transparent
 * background.
 */
#include "app/program_icon.h"

#include <QPainter>
#include <QPainterPath>

QImage ProgramImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling lets one set of coordinates serve every size, e.g. size 16 halves each one.
    painter.scale(size / 32.0, size / 32.0);

    painter.setPen(QPen(QColor(40, 60, 110), 1.5));
    painter.setBrush(QColor(245, 240, 220));
    painter.drawRect(QRectF(3, 8, 26, 18));
    QPainterPath flap;
    flap.moveTo(3, 8);
    flap.lineTo(16, 18);
    flap.lineTo(29, 8);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(flap);

    painter.setPen(QPen(QColor(200, 30, 30), 3.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(19, 17), QPointF(29, 27));
    painter.drawLine(QPointF(29, 17), QPointF(19, 27));
    painter.end();
    return image;
}

QPixmap ProgramPixmap(int size) {
    return QPixmap::fromImage(ProgramImage(size));
}

QIcon ProgramIcon() {
    QIcon icon;
    // The icon carries four painted sizes, 16 to 64 pixels.
    for (const int size : {16, 32, 48, 64})
        icon.addPixmap(ProgramPixmap(size));
    return icon;
}
