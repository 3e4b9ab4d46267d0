#pragma once
#include "storage/notifiers.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One open topic tab. The counts are the starting values handed to the
// tab's topic view; they are not updated while the tab is open.
struct TopicTab {
    qint64 topicId = 0;
    QString title;
    qint64 commentCount = 0;
    QString postedAt;
    std::optional<qint64> initialCommentNo; // the comment the view opens at (a clip's)
    QStringList markedWords;             // normalised words marked in the bodies (a stored search's)
    bool operator==(const TopicTab &) const = default;
};

// The open tabs and which one is active. Listeners are notified after every change.
class TabsController : public Observable {
public:
    static constexpr int maxTabs = 8;

    QList<TopicTab> tabs() const { return _tabs; }
    int activeIndex() const { return _activeIndex; }
    int count() const { return int(_tabs.size()); }

    // Appends and activates the tab; false (nothing changes) when 8 are open.
    // Does not look for an existing tab of the same topic: the shell does.
    bool openInNew(const TopicTab &tab);
    // Ignores invalid positions and the current one (no notification).
    void setActive(int index);
    // The tab before the closed position becomes active (the first when
    // position 0 closed), whether or not the closed tab was the active one.
    void closeTab(int index);
    int indexOfTopic(qint64 topicId) const;

private:
    QList<TopicTab> _tabs;
    int _activeIndex = -1;
};
