#pragma once
// What a comment tile does under a resting pointer: a chip rested on for
// half a second asks for its preview (onAnchorHover), and a tooltip tells a
// link's address or what an icon does (comment_paint::toolTip).
#include <QBasicTimer>
#include <QObject>
#include <QPoint>

class CommentTile;

class TileHover : public QObject {
    Q_OBJECT
public:
    static constexpr int restMs = 500;
    // Watches `tile`'s pointer for its lifetime.
    explicit TileHover(CommentTile *tile);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void _stop();

    CommentTile *_tile;
    QBasicTimer _timer;
    int _chip = -1;
    QPoint _at;
};
