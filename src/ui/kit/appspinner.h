#pragma once
// The loading indicator: eight spokes turning in a square of `size` points
// (radius half the size), optionally with "読み込み中..." 12 points below it,
// the two as one compact block. Animates only while visible.
#include <QBasicTimer>
#include <QWidget>

class AppSpinner : public QWidget {
    Q_OBJECT
public:
    explicit AppSpinner(int size = 32, bool showLabel = false, QWidget *parent = nullptr);

    int indicatorSize() const { return _size; }
    bool showsLabel() const { return _showLabel; }
    bool isAnimating() const { return _timer.isActive(); }
    static QString labelText();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int labelGap = 12;
    static constexpr int spokes = 8;

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int _size;
    bool _showLabel;
    int _step = 0;
    QBasicTimer _timer;
};
