#pragma once
// The look of one toast: white 13-point text centred in a black box at 72 %
// opacity with corners of radius 10, kept 24 points from the host's sides
// and 80 points above its bottom edge. Only the box takes clicks. A toast
// with an action text ("元に戻す") shows it as a button at the right of its
// message; only that button takes the click.
#include <QWidget>

class ToastView : public QWidget {
    Q_OBJECT
public:
    explicit ToastView(const QString &message, bool hasAction, QWidget *parent = nullptr,
                       const QString &actionText = QString());

    QString message() const { return _message; }
    QString actionText() const { return _actionText; }
    // Where the action text is drawn (empty without one), for clicks in tests.
    QRect actionRect() const;
    // Places the box for a host of this size.
    void placeIn(const QSize &hostSize);

    static constexpr int sideMargin = 24;
    static constexpr int bottomMargin = 80;
    static constexpr int paddingX = 12;
    static constexpr int paddingY = 10;
    static constexpr int radius = 10;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    // A screen reader says the notice as it appears.
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QRect _textRect(int maxTextWidth) const;
    int _actionWidth() const;
    bool _takesClickAt(const QPoint &pos) const;

    QString _message;
    QString _actionText;
    bool _pressed = false;
};
