/*
 * Keeps child controls anchored to the edges of their parent. Place records each control's design
 * geometry and anchors and positions it at once; on every resize of the parent, eventFilter lays
 * out all recorded controls again from their design geometries.
 */
#include "app/anchors.h"

#include <QEvent>
#include <QWidget>

TAnchors::TAnchors(QWidget* parent, QSize designSize)
    : QObject(parent)
    , parent_(parent)
    , designSize_(designSize) {
    // Without the filter, resizes of the parent would never reach eventFilter.
    parent->installEventFilter(this);
}

void TAnchors::Place(QWidget* control, QRect geometry, int anchors) {
    entries_.push_back({control, geometry, anchors});
    control->setGeometry(Layout(entries_.back(), parent_->size()));
}

bool TAnchors::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent_ && event->type() == QEvent::Resize) {
        for (const Entry& entry : entries_)
            entry.control->setGeometry(Layout(entry, parent_->size()));
    }
    // False lets the parent handle its resize as usual.
    return false;
}

// With a design size of 400x300 and a parent of 500x350, dx is 100: a control at (10,10,80,20)
// anchored left and right widens to 180; anchored right only, it moves to x 110.
QRect TAnchors::Layout(const Entry& entry, QSize size) const {
    const int dx = size.width() - designSize_.width();
    const int dy = size.height() - designSize_.height();
    QRect r = entry.geometry;
    if (entry.anchors & AnchorRight) {
        if (entry.anchors & AnchorLeft)
            r.setWidth(r.width() + dx);
        else
            r.moveLeft(r.left() + dx);
    }
    if (entry.anchors & AnchorBottom) {
        if (entry.anchors & AnchorTop)
            r.setHeight(r.height() + dy);
        else
            r.moveTop(r.top() + dy);
    }
    return r;
}
