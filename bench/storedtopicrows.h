#pragma once
// The stored topic the reading benchmarks open: deterministic rows with
// Japanese bodies of a few lines, an anchor on most, replies on some and an
// image on every fourth (served from `imageOrigin`, a loopback board, so
// tiles that load their thumbnails never leave the machine).
#include "storage/dbrows.h"

#include <QList>
#include <QString>

namespace benchdata {

inline QList<CommentsCompanion> storedTopicRows(qint64 topicId, int count, const QString &imageOrigin)
{
    static const char *const phrases[] = {
        "今日は駅前の新しいパン屋に行ってみたけど、クロワッサンがとても美味しかった。",
        "それは分かる。うちの近所も最近お店が増えて楽しい。",
        "週末は雨らしいから、家で映画でも見ようかな。おすすめある？",
        "この前の話の続きだけど、結局どうなったの？気になって眠れない。",
        "職場の人がみんな優しくて本当に助かっている。感謝しかない。",
        "猫を飼い始めてから生活が一変した。毎朝五時に起こされる。",
    };
    QList<CommentsCompanion> rows;
    rows.reserve(count);
    for (int no = 1; no <= count; ++no) {
        CommentsCompanion c;
        c.topicId = topicId;
        c.number = no;
        QString body = no > 1 ? QStringLiteral(">>%1\n").arg((no * 7) % (no - 1) + 1) : QString();
        for (int k = 0; k < 1 + no % 3; ++k)
            body += QString::fromUtf8(phrases[(no + k) % 6]) + QLatin1Char('\n');
        c.body = body;
        c.name = no % 11 ? QStringLiteral("匿名") : QStringLiteral("名無しさん");
        c.postedAt = QStringLiteral("2025/01/%1 21:%2").arg(10 + no % 20).arg(10 + no % 50);
        c.plus = (no * 37) % 211;
        c.minus = (no * 13) % 17;
        if (no % 4 == 0) {
            c.imageUrl = QStringLiteral("%1/img/c/%2/%3_s.jpg").arg(imageOrigin).arg(topicId).arg(no);
            c.originalImageUrl = QStringLiteral("%1/img/c/%2/%3.jpg").arg(imageOrigin).arg(topicId).arg(no);
        }
        c.anchors = no > 1 ? QList<qint64>{(no * 7) % (no - 1) + 1} : QList<qint64>{};
        c.reverseAnchors = no % 5 == 0 ? QList<qint64>{no + 1, no + 3} : QList<qint64>{};
        rows.append(std::move(c));
    }
    return rows;
}

} // namespace benchdata
