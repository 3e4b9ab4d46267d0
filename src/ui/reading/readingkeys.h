#pragma once
// The reading view's keys. In a tab the shell sends the reading commands
// through the tab's command set, which is bound here; a full page answers
// them itself. Both layouts answer the keys of keyboard reading while the
// view holds the focus: j/k and Alt+Down/Up move the focused comment, Enter
// opens its sheet, r replies, c clips, PgDn/PgUp page through the page in
// view, Home/End go to either end of the topic. The focus mark follows the
// view's keyboard focus.
#include "core/records.h"

#include <QObject>

#include <functional>
#include <memory>

class CommentFocus;
class InTopicSearch;
class TopicDetailShortcutController;
class TopicNavigator;
class QWidget;

class ReadingKeys : public QObject {
    Q_OBJECT
public:
    struct Parts {
        InTopicSearch &search;
        TopicNavigator &navigator;
        CommentFocus &focus;
        // F5 and the shell's refresh.
        std::function<void()> refresh;
    };
    // `alive` ends with the view: a tab's command set may outlive it.
    ReadingKeys(QWidget *view, Parts parts, TopicDetailLayout layout, TopicDetailShortcutController *shortcuts,
                std::weak_ptr<bool> alive);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _bindShortcuts(TopicDetailShortcutController &shortcuts, std::weak_ptr<bool> alive);

    QWidget *_view;
    Parts _parts;
};
