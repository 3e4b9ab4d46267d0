#pragma once
// What the reading view shows in place of its pages when it displays no
// comment: a crossed-out circle and "コメントがありません" (or the filter's
// text with "フィルターを解除"), or, when the first page failed, the failure,
// its reason and "再試行".
#include <QWidget>

class QLabel;
class QPushButton;

class TopicEmptyPage : public QWidget {
    Q_OBJECT
public:
    explicit TopicEmptyPage(QWidget *parent = nullptr);

    // `reason` is shown (with 再試行) only for a failure; 解除 only when offered.
    void show(const QString &text, const QString &reason, bool failed, bool offersClearing);
    void setReasonColor(const QColor &color);

    QLabel *label() const { return _label; }
    QLabel *reasonLabel() const { return _reason; }
    QPushButton *retryButton() const { return _retry; }
    QPushButton *clearFilterButton() const { return _clearFilter; }

private:
    QLabel *_label;
    QLabel *_reason;
    QPushButton *_retry;
    QPushButton *_clearFilter;
};
