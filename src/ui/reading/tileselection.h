#pragma once
// Selecting a comment's text with the mouse where a drag does not swipe
// pages (the reply list): a drag from the body selects from where it started
// to the pointer, a plain click clears it; the selection is painted by the
// tile, goes to the X11 primary selection, and Ctrl+C copies it. One
// selection at a time in the whole program, as on a desktop.
#include <QObject>
#include <QPointF>
#include <QPointer>

class CommentTile;

class TileSelection : public QObject {
    Q_OBJECT
public:
    // Watches `tile`'s mouse for its lifetime.
    explicit TileSelection(CommentTile *tile);
    ~TileSelection() override;

    QString selectedText() const;
    // The selection that Ctrl+C copies, if any.
    static TileSelection *current();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _select(int from, int to);

    CommentTile *_tile;
    QPointF _pressAt;
    int _anchor = -1; // body position where the press was; -1: none
    bool _dragging = false;
    int _from = 0;
    int _to = 0;
};
