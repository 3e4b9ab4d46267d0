#pragma once
// The area under the tab bar: one pane per open tab, stacked, only the
// active one visible; "トピックを選択してください" when no tab is open.
// A pane keeps its state while other tabs are shown and goes with its tab.
#include "logic/tabscontroller.h"
#include "logic/topicdetailshortcutcontroller.h"

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>

#include <functional>

// Makes the pane of a newly opened tab; the pane binds its reading commands
// into `shortcuts`, which belong to that tab alone. When the tab closes the
// set is cleared and destroyed at once, the pane soon after: a pane never
// touches its set once it is closing.
using TopicPaneFactory = std::function<QWidget *(const TopicTab &tab, TopicDetailShortcutController &shortcuts)>;
// Tells an open pane that its tab's title, count or time changed (a topic
// opened again from a list with newer data).
using TopicPaneUpdater = std::function<void(QWidget *pane, const TopicTab &tab)>;
// Shows one comment in an open pane (a clip of a topic whose tab is open).
using TopicPaneJumper = std::function<void(QWidget *pane, qint64 commentNo, const QStringList &markedWords)>;

// Stands in for a tab's topic view: the topic's title and a spinner.
class TopicTabPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit TopicTabPlaceholder(const TopicTab &tab, QWidget *parent = nullptr);
};

class TopicArea : public QStackedWidget {
    Q_OBJECT
public:
    explicit TopicArea(QWidget *parent = nullptr);

    static QString emptyText();

    void setPaneFactory(TopicPaneFactory factory, TopicPaneUpdater updater = {})
    {
        _factory = std::move(factory);
        _updater = std::move(updater);
    }
    // Brings the panes in line with the tabs: new tabs get a pane (with the
    // command set `shortcutsAt` gives for their position), closed tabs lose theirs.
    void sync(const QList<TopicTab> &tabs, int activeIndex,
              const std::function<TopicDetailShortcutController *(int)> &shortcutsAt);

    void setPaneJumper(TopicPaneJumper jumper) { _jumper = std::move(jumper); }
    void jumpTo(qint64 topicId, qint64 commentNo, const QStringList &markedWords = {})
    {
        if (QWidget *pane = _panes.value(topicId); pane && _jumper)
            _jumper(pane, commentNo, markedWords);
    }

    QWidget *paneFor(qint64 topicId) const { return _panes.value(topicId); }
    QLabel *emptyLabel() const { return _empty; }

private:
    TopicPaneFactory _factory;
    TopicPaneUpdater _updater;
    TopicPaneJumper _jumper;
    QHash<qint64, TopicTab> _shownTabs;
    QLabel *_empty;
    QHash<qint64, QPointer<QWidget>> _panes;
};
