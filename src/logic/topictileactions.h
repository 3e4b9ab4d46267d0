#pragma once
// The open actions every topic list hands to its tiles: topic id, title,
// comment count and the posted-at text as the tile shows them.
#include <QString>
#include <functional>

using TopicOpenAction = std::function<void(qint64 topicId, const QString &title, qint64 commentCount, const QString &postedAt)>;
