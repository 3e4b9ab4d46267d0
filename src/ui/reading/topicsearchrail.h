#pragma once
// The in-topic search beside the comments in wide views ("検索サイドレール"):
// the search field, the filter presets, a small page navigator and the
// results, on the reader's background. Every change of the field goes to the
// view's own search (onQueryChanged) and refreshes the list here.
#include "core/records.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;
class TopicSearchResultList;

class TopicSearchRail : public QWidget {
    Q_OBJECT
public:
    static constexpr int railWidth = 320;

    explicit TopicSearchRail(QWidget *parent = nullptr);

    std::function<void(CommentFilterLevel)> onFilterChanged;
    std::function<void(qint64 no)> onJump;
    std::function<void()> onPrevPage, onNextPage, onClose;
    std::function<void(const QString &text)> onQueryChanged;
    // Return in the field: the next hit (+1), Shift+Return the previous (-1).
    std::function<void(int step)> onStepHit;

    // The controller's comments; a new revision with text in the field runs
    // the search again.
    void setComments(const QList<Comment> &comments, quint64 revision);
    void setFilterLevel(CommentFilterLevel level);
    void setPages(int currentPage, int pageCount, bool hasPrev, bool hasNext);
    void setColors(const QColor &background, const QColor &text);

    QLineEdit *field() const { return _field; }
    TopicSearchResultList *results() const { return _results; }
    QLabel *emptyText() const { return _empty; }
    QLabel *pageLabel() const { return _pageLabel; }
    QPushButton *prevButton() const { return _prev; }
    QPushButton *nextButton() const { return _next; }
    QPushButton *presetButton(CommentFilterLevel level) const;
    QToolButton *closeButton() const { return _close; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _onTextChanged(const QString &text);
    // keepPlace: the same query over changed comments (a vote, newer
    // comments), so the list stays where the reader scrolled it.
    void _search(bool keepPlace = false);
    void _stylePresets();

    QList<Comment> _comments;
    quint64 _revision = 0;
    CommentFilterLevel _level = CommentFilterLevel::all;
    QColor _text;
    QLineEdit *_field;
    QToolButton *_close;
    QList<std::pair<CommentFilterLevel, QPushButton *>> _presets;
    QLabel *_pageLabel;
    QPushButton *_prev;
    QPushButton *_next;
    QStackedLayout *_resultStack;
    TopicSearchResultList *_results;
    QLabel *_empty;
    QList<QLabel *> _titles;
    QLabel *_heading;
};
