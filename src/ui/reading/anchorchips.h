#pragma once
// A comment's row of ">>n" chips on its own: right-aligned and wrapping,
// blue for a comment at hand and grey otherwise, answering on press with the
// pointer's window position so a popover can open where the pointer is.
// (The comment tile paints the same row itself; see CommentLayout.)
#include "ui/reading/commentlayout.h"

#include <QWidget>

#include <functional>

class AnchorChips : public QWidget {
    Q_OBJECT
public:
    AnchorChips(const QList<qint64> &anchors, std::function<bool(qint64)> anchorExists, QWidget *parent = nullptr);

    std::function<void(qint64 no, QPoint windowPos)> onAnchorTap;
    QList<CommentLayout::Chip> chips() const { return CommentLayout::layoutChips(_anchors, _exists, {}, width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {300, heightForWidth(300)}; }

    // Paints chips in their availability colours.
    static void paintChips(QPainter &painter, const QList<CommentLayout::Chip> &chips, const QPalette &surface);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QList<qint64> _anchors;
    std::function<bool(qint64)> _exists;
};
