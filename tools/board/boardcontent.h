#pragma once
// The demo board's generated topics and comments: deterministic from a seed,
// comments built lazily per topic and cached, growth appended in place.
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <nlohmann/json_fwd.hpp>

using Json = nlohmann::ordered_json;

struct BoardLink {
    QString url;
    QString title;
    QString description; // empty = none
    QString thumbPath;   // path on the board, e.g. "/img/link/123.jpg"; empty = none
};

struct BoardComment {
    int no = 0;
    qint64 postedAt = 0; // seconds since the epoch
    QString body;
    QString name;
    int plus = 0;
    int minus = 0;
    bool hasImage = false;
    QList<int> anchors;
    QList<int> reverseAnchors;
    QList<BoardLink> urls;
};

struct BoardTopic {
    qint64 id = 0;
    QString title;
    qint64 postedAt = 0;
    bool hasThumb = false;
    int initialTotal = 0;
    QList<qint64> grownAt; // posting times of comments added while running
    QHash<int, QString> postedBodies; // comments posted through the web form, by number
    std::unique_ptr<QList<BoardComment>> comments; // built on first use

    int total() const { return initialTotal + int(grownAt.size()); }
};

class BoardContent {
public:
    // `fixedNow` (seconds) > 0 freezes the clock; 0 follows the real clock.
    BoardContent(quint64 seed, qint64 fixedNow);

    qint64 now() const;
    void setOrigin(const QString &origin) { _origin = origin; }

    const QList<qint64> &ids() const { return _order; } // newest first
    BoardTopic *topic(qint64 id);
    const BoardTopic *topic(qint64 id) const;
    QList<BoardComment> &comments(BoardTopic &topic);

    QList<qint64> newIds() const;
    QList<qint64> popularIds() const;
    QList<qint64> search(const QString &keyword) const; // newest first
    const QList<qint64> &growthCandidates() const { return _growthCandidates; }

    // Adds n comments posted now; returns the new total.
    int grow(BoardTopic &topic, int n);
    // Adds a comment with the given text, as posted through the web form.
    int post(BoardTopic &topic, const QString &text);
    // value 1 = plus, 0 = minus. False for an unknown comment.
    bool vote(BoardTopic &topic, int no, int value);

    // The posting-time text: relative within a day, else "YYYY/MM/DD HH:MM:SS".
    QString postedText(qint64 secs) const;
    bool isOld(const BoardTopic &topic) const;

    Json topicJson(const BoardTopic &topic) const;   // list and search shape
    Json metaJson(const BoardTopic &topic) const;
    Json commentJson(const BoardTopic &topic, const BoardComment &comment) const;
    QString url(const QString &path) const { return _origin + path; }

private:
    QList<qint64> _pickGrowthCandidates() const;
    BoardComment _makeComment(const BoardTopic &topic, int no, qint64 postedAt) const;
    void _link(QList<BoardComment> &list, int index) const;

    quint64 _seed;
    qint64 _fixedNow;
    qint64 _anchor; // content times are laid out backwards from here
    QString _origin;
    QList<qint64> _order;
    QList<qint64> _growthCandidates; // fixed at start so the rotation stays even
    QHash<qint64, std::shared_ptr<BoardTopic>> _topics;
};
