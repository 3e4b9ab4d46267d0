#pragma once
// The in-topic search of narrow views ("トピ内検索"): a page over the view
// with a "閉じる" button, the search field and the results. A chosen row
// closes the page and names its comment.
#include "core/records.h"
#include "ui/kit/modalpage.h"

#include <functional>

class QLabel;
class QLineEdit;
class QStackedLayout;
class TopicSearchResultList;

class TopicSearchModal : public ModalPage {
    Q_OBJECT
public:
    TopicSearchModal(const QList<Comment> &comments, std::function<void(const QString &)> onQueryChanged,
                     QWidget *parent = nullptr);

    QLineEdit *field() const { return _field; }
    TopicSearchResultList *results() const { return _results; }
    QLabel *emptyText() const { return _empty; }

signals:
    // Just before the page closes on a chosen row.
    void commentChosen(qint64 no);

protected:
    void presented() override;
    void layoutPanel() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _onSearchChanged(const QString &text);

    QList<Comment> _comments;
    std::function<void(const QString &)> _onQueryChanged;
    QWidget *_card;
    QLineEdit *_field;
    QStackedLayout *_stack;
    TopicSearchResultList *_results;
    QLabel *_empty;
};
