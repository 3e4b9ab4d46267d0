#pragma once
// A stand-in comment tile: header line (No., name, time, votes) and the
// word-wrapped body, with a fixed box where the comment has an image. One
// painted widget per comment so a page of 100 builds and scrolls quickly;
// its height depends on the width (heightForWidth), which the page reports
// to its measurer.
#include "core/records.h"

#include <QWidget>

class SimpleCommentTile : public QWidget {
    Q_OBJECT
public:
    SimpleCommentTile(const Comment &comment, double fontSize, QWidget *parent = nullptr);

    int commentNo() const { return _comment.no; }
    const Comment &comment() const { return _comment; }
    void setFontSize(double fontSize);
    void setHighlighted(bool on);

    // "No.12 名無し 2025/01/01 12:00 ＋3 −1"
    QString headerText() const;
    static constexpr int kImageWidth = 120;
    static constexpr int kImageHeight = 90;
    static constexpr int kPadding = 12;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont _bodyFont() const;
    QFont _headerFont() const;
    int _bodyHeight(int textWidth) const;

    Comment _comment;
    double _fontSize;
    bool _highlighted = false;
    mutable int _cachedWidth = -1;
    mutable int _cachedHeight = 0;
};
