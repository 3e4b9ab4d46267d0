#pragma once
// The thin scroll bar of lists: 3 points thick with round ends, at least 18
// points long, 3 points from the ends of the list, drawn over the content
// only while the list scrolls (fades in over 250 ms, out 1200 ms after the
// last move). The list's own scroll bar stays off and keeps the range.
#include <QBasicTimer>
#include <QWidget>

class QAbstractScrollArea;
class QVariantAnimation;

class TransientScrollBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int thickness = 3;
    static constexpr int minLength = 18;
    static constexpr int inset = 3;
    static constexpr int fadeInMs = 250;
    static constexpr int hideAfterMs = 1200;

    // Attaches to `area` (its parent); replaces its vertical scroll bar.
    explicit TransientScrollBar(QAbstractScrollArea *area);

    double opacity() const { return _opacity; }
    // The thumb in this widget's coordinates (empty when nothing scrolls).
    QRectF thumbRect() const;
    // The wait before fading out, for tests.
    void setHideDelay(int ms) { _hideAfterMs = ms; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _place();
    void _flash();
    void _fadeTo(double target);

    QAbstractScrollArea *_area;
    QVariantAnimation *_fade;
    QBasicTimer _hideTimer;
    double _opacity = 0;
    int _hideAfterMs = hideAfterMs;
};
