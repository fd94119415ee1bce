#pragma once
// Controls placed at fixed positions that keep their distance to chosen edges of their parent
// when it is resized, as the window's layout asks.

#include <QObject>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

enum Anchor { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };

class TAnchors : public QObject {
public:
    // `designSize` is the parent's size for which the controls' geometries were given.
    TAnchors(QWidget* parent, QSize designSize);

    // Places `control` at `geometry` (in the design size) and keeps it anchored from now on.
    void Place(QWidget* control, QRect geometry, int anchors = AnchorLeft | AnchorTop);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QWidget* control;
        QRect geometry;
        int anchors;
    };
    QRect Layout(const Entry& entry, QSize size) const;

    QWidget* parent_;
    QSize designSize_;
    std::vector<Entry> entries_;
};
