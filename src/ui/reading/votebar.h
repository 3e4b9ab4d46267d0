#pragma once
// The vote bar: 20 points high, longer with more votes, rose red for the
// plus share and grey for the minus share. Nothing (and no space) for no votes.
#include "logic/votebargeometry.h"

#include <QWidget>

class QPainter;

class VoteBarGraph : public QWidget {
    Q_OBJECT
public:
    VoteBarGraph(int plus, int minus, QWidget *parent = nullptr);
    void setVotes(int plus, int minus);
    VoteBarGeometry geometryNow() const { return _geometry; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Paints `bar` into `rect` (its width may be shorter than the bar's).
    // The minus part takes the appearance of the surface (the reading colours).
    static void paint(QPainter &painter, const QRectF &rect, const VoteBarGeometry &bar, const QPalette &surface);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    VoteBarGeometry _geometry;
};
