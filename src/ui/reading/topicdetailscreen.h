#pragma once
// The two ways a topic is opened for reading: as a full page pushed on a
// navigation stack (topic tiles without an open action, history, clips) and
// as the pane of a desktop topic tab.
#include "ui/reading/topicdetailview.h"

class MacShell;

class TopicDetailScreen : public TopicDetailView {
    Q_OBJECT
public:
    // A clip opens it with count 0, the clipped comment's time and number and
    // rememberPosition false; tiles and the history with the topic's count and true.
    TopicDetailScreen(qint64 topicId, const QString &title, qint64 commentCount, const QString &postedAt,
                      std::optional<qint64> initialCommentNo = std::nullopt, bool rememberPosition = true,
                      QWidget *parent = nullptr);
};

class TopicDetailPane : public TopicDetailView {
    Q_OBJECT
public:
    // Binds the tab's reading commands to this pane for its lifetime.
    TopicDetailPane(qint64 topicId, const QString &title, qint64 commentCount, const QString &postedAt,
                    TopicDetailShortcutController *shortcutController,
                    std::optional<qint64> initialCommentNo = std::nullopt, QWidget *parent = nullptr);
};

namespace reading {
// Makes topic tiles without an open action push a TopicDetailScreen on their
// navigation stack and, when `shell` is given, makes its tabs show a
// TopicDetailPane.
void installOpeners(MacShell *shell);
} // namespace reading
