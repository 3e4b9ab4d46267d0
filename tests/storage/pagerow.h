/*
 * Builds one comment row shaped like a board page's, with a fixed poster name, posting time, minus
 * count and anchors, so a store test varies only topic, number, body, plus count and image.
 */
#pragma once
// A comment row as a board page delivers it, for the store's tests.
#include "storage/appdatabase.h"

#include <optional>

// The one optional image fills both imageUrl and originalImageUrl, each through
// Value<QString>::fromOptional.
inline CommentsCompanion pageRow(qint64 topic, int no, const QString &body, int plus, std::optional<QString> image)
{
    return CommentsCompanion{.topicId = topic,
                             .number = no,
                             .body = body,
                             .name = QStringLiteral("匿名"),
                             .postedAt = QStringLiteral("2025/01/31 21:05"),
                             .plus = plus,
                             .minus = 1,
                             .imageUrl = Value<QString>::fromOptional(image),
                             .originalImageUrl = Value<QString>::fromOptional(image),
                             .anchors = QList<qint64>{1},
                             .reverseAnchors = QList<qint64>{}};
}
