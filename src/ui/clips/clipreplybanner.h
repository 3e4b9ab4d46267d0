#pragma once
// The in-window banner of the reply check: "返信がつきました！" with the
// reply's first words (or the topic title), floating just below the caption
// strip above everything in the window. A click removes it and runs its
// action; dragging it upwards removes it; it goes by itself after four
// seconds. Banners of several clips lie over each other, each on its own time.
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>


class ClipReplyBannerView : public QWidget {
    Q_OBJECT
public:
    // Shows a banner in the window of `context`; null when that window has no
    // navigation stack to float it on.
    static ClipReplyBannerView *show(QWidget *context, const QString &text, std::function<void()> onTap);
    // Every banner of the window of `context`, oldest first.
    static QList<ClipReplyBannerView *> shownIn(const QWidget *context);

    QString text() const { return _text; }
    static QString title();

    // How long a banner stays; tests shorten it.
    static void setDisplayTime(std::chrono::milliseconds time);
    static std::chrono::milliseconds displayTime();

    static constexpr int topMargin = 10;
    static constexpr int sideMargin = 16;
    static constexpr int radius = 12;
    static constexpr int shadow = 8; // room around the card for its shadow
    static constexpr int dragToDismiss = 24; // points upwards

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ClipReplyBannerView(const QString &text, std::function<void()> onTap, int topInset, QWidget *parent);
    void _place();
    void _remove();

    QString _text;
    std::function<void()> _onTap;
    int _topInset;
    QPoint _pressAt;
    bool _pressed = false;
    bool _removed = false;
};
