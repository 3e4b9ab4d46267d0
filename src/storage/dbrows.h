#pragma once
// Row records (one value per column, as read back) and row changes (per
// column absent, null or a value) of the topics, comments and clip_labels tables.
#include "storage/dbvalue.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// Date-times are stored as whole seconds since the epoch and read back in local time.
struct TopicEntry {
    qint64 id = 0;
    QString title{};
    qint64 commentCount = 0;
    std::optional<QString> postedAt{};       // the board's posting-time text
    std::optional<QString> thumbnail{};
    std::optional<QDateTime> lastViewedAt{}; // null: not in the history
    std::optional<QDateTime> fetchedAt{};

    bool operator==(const TopicEntry &) const = default;
    QString toString() const;
};

struct CommentEntry {
    qint64 topicId = 0;
    qint64 number = 0;
    QString body{};
    std::optional<QString> name{};
    std::optional<QString> postedAt{};
    int plus = 0;
    int minus = 0;
    std::optional<QString> imageUrl{};
    std::optional<QString> originalImageUrl{};
    QList<qint64> anchors{};
    QList<qint64> reverseAnchors{};
    bool isClipped = false;
    std::optional<QDateTime> clippedAt{};
    std::optional<QString> clipMemo{};
    qint64 labelId = 0; // 0: no label

    bool operator==(const CommentEntry &) const = default;
    QString toString() const;
};

struct ClipLabel {
    qint64 id = 0;
    QString name{};
    QDateTime createdAt{};

    bool operator==(const ClipLabel &) const = default;
    QString toString() const;
};

// A clipped comment with the title of the topic row it is joined to.
struct ClippedCommentEntry {
    CommentEntry comment{};
    QString topicTitle{};

    bool operator==(const ClippedCommentEntry &) const = default;
};

struct TopicsCompanion {
    Value<qint64> id{};
    Value<QString> title{};
    Value<qint64> commentCount{};
    Value<QString> postedAt{};
    Value<QString> thumbnail{};
    Value<QDateTime> lastViewedAt{};
    Value<QDateTime> fetchedAt{};

    bool operator==(const TopicsCompanion &) const = default;
};

struct CommentsCompanion {
    Value<qint64> topicId{};
    Value<qint64> number{};
    Value<QString> body{};
    Value<QString> name{};
    Value<QString> postedAt{};
    Value<int> plus{};
    Value<int> minus{};
    Value<QString> imageUrl{};
    Value<QString> originalImageUrl{};
    Value<QList<qint64>> anchors{};
    Value<QList<qint64>> reverseAnchors{};
    Value<bool> isClipped{};
    Value<QDateTime> clippedAt{};
    Value<QString> clipMemo{};
    Value<qint64> labelId{};

    bool operator==(const CommentsCompanion &) const = default;
};

struct ClipLabelsCompanion {
    Value<qint64> id{};
    Value<QString> name{};
    Value<QDateTime> createdAt{};

    bool operator==(const ClipLabelsCompanion &) const = default;
};
