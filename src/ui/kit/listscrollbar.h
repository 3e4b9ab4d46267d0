#pragma once
// The always-visible scroll bar of the topic lists. Arrows, track and thumb
// sit where the platform style puts them, so presses, drags and paging work
// as on any scroll bar; the drawing is flat and made of whole-pixel opaque
// fills. The style's own gradients and outlines, on a bar as tall as the
// window, are each handed to the toolkit's fill threads and waited for,
// which cost the first frame of a start some milliseconds.
#include <QScrollBar>

class ListScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit ListScrollBar(Qt::Orientation orientation = Qt::Vertical, QWidget *parent = nullptr);

    // Where the parts are, in this widget's coordinates (for tests).
    QRect thumbRect() const;
    QRect trackRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect _part(int subControl) const;
};
