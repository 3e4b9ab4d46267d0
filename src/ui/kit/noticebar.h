#pragma once
// A notice along the bottom of a view with one action ("移動しました" with
// "元の位置に戻る"). It stays until the reader uses or closes it, or another
// notice on the same view replaces it. The action hides the bar first.
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

class NoticeBar : public QWidget {
    Q_OBJECT
public:
    // Replaces the notice `host` shows, if any. The bar belongs to `host`.
    static NoticeBar *show(QWidget *host, const QString &text, const QString &actionText, std::function<void()> action);
    // Hides the notice `host` shows, if any.
    static void hideFrom(QWidget *host);
    static NoticeBar *current(const QWidget *host);

    QString text() const;
    QPushButton *actionButton() const { return _action; }
    QToolButton *closeButton() const { return _close; }

    static constexpr int margin = 16;
    static constexpr int barHeight = 48;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    NoticeBar(QWidget *host, const QString &text, const QString &actionText, std::function<void()> action);
    void _place();
    void _dismissBar();

    QLabel *_label;
    QPushButton *_action;
    QToolButton *_close;
    std::function<void()> _run;
    bool _closed = false;
};
