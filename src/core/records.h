#pragma once
// The board's topic and comment records, decoded strictly from JSON.
#include <QList>
#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>

using Json = nlohmann::ordered_json;

// A link preview attached to a comment.
struct CommentUrl {
    QString url;
    QString title;
    std::optional<QString> description;
    std::optional<QString> thumbnail;

    static CommentUrl fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const CommentUrl &) const = default;
};

// Comment numbers, anchors and counts are 64-bit, as the store keeps them:
// a topic past 2,147,483,647 comments must read like any other.
struct Comment {
    qint64 no = 0;
    QString postedAt;
    QString body;
    QString name = QStringLiteral("匿名");
    int plus = 0;
    int minus = 0;
    std::optional<QString> imageUrl;
    std::optional<QString> originalImageUrl;
    QList<qint64> anchors;        // numbers this comment replies to
    QList<qint64> reverseAnchors; // numbers of comments replying to this one
    QList<CommentUrl> urls;
    bool isLocal = false; // exists only on this machine

    // Absent keys and null get the defaults above; a present key of the wrong
    // type raises TypeError for the whole object.
    static Comment fromJson(const Json &object);
    // Keys in the fixed order: no, posted_at, body, name, plus, minus,
    // original_image_url, image_url, anchors, reverse_anchors, urls, isLocal.
    Json toJson() const;
    bool operator==(const Comment &) const = default;
};

// One entry of a topic search result.
struct Topic {
    std::optional<qint64> id;
    QString title = QStringLiteral("(タイトルなし)");
    qint64 comments = 0;
    QString postedAt;
    std::optional<QString> thumb;

    static Topic fromJson(const Json &object);
    bool operator==(const Topic &) const = default;
};

enum class CommentUserStatus { none, myComment, clipped };
enum class CommentFilterLevel { all, positive, popular, legend };
enum class TopicDetailLayout { fullPage, embeddedPane };
