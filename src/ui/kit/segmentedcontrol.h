#pragma once
// A row of mutually exclusive choices in one rounded frame (iOS's segmented
// control): the chosen segment is lifted, a click or the arrow keys choose.
#include <QStringList>
#include <QWidget>

class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(const QStringList &items, QWidget *parent = nullptr);

    int selectedIndex() const { return _selected; }
    // Shows the choice without emitting chosen().
    void setSelectedIndex(int index);
    QStringList items() const { return _items; }
    // The segment's rectangle, for clicks in tests.
    QRect segmentRect(int index) const;
    void setTextColor(const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The reader chose the segment.
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _choose(int index);

    QStringList _items;
    int _selected = 0;
    QColor _text{Qt::black};
};
