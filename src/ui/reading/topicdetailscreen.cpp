#include "ui/reading/topicdetailscreen.h"

namespace {
TopicDetailInputs inputsFor(qint64 topicId, const QString &title, int commentCount, const QString &postedAt,
                            std::optional<int> initialCommentNo, bool rememberPosition, TopicDetailLayout layout)
{
    TopicDetailInputs in;
    in.topicId = topicId;
    in.title = title;
    in.commentCount = commentCount;
    in.postedAt = postedAt;
    in.initialCommentNo = initialCommentNo;
    in.rememberPosition = rememberPosition;
    in.layout = layout;
    return in;
}
} // namespace

TopicDetailScreen::TopicDetailScreen(qint64 topicId, const QString &title, int commentCount, const QString &postedAt,
                                     std::optional<int> initialCommentNo, bool rememberPosition, QWidget *parent)
    : TopicDetailView(inputsFor(topicId, title, commentCount, postedAt, initialCommentNo, rememberPosition,
                                TopicDetailLayout::fullPage),
                      nullptr, {}, parent)
{
}

TopicDetailPane::TopicDetailPane(qint64 topicId, const QString &title, int commentCount, const QString &postedAt,
                                 TopicDetailShortcutController *shortcutController, QWidget *parent)
    : TopicDetailView(inputsFor(topicId, title, commentCount, postedAt, std::nullopt, true,
                                TopicDetailLayout::embeddedPane),
                      shortcutController, {}, parent)
{
}
