// Searching a stored topic of 10,000 comments as the reader types: the hit
// list for a two-character query, against a plain loop of QString::contains
// over the same bodies.
#include "bench.h"
#include "storedtopicrows.h"

#include "core/records.h"
#include "logic/topicsearch.h"
#include "storage/appdatabase.h"
#include "storage/storageapi.h"

#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr qint64 topicId = 525252;
constexpr int commentTotal = 10000;
constexpr int rounds = 31;

void run()
{
    QTemporaryDir dir;
    auto db = std::make_shared<AppDatabase>(dir.filePath(QStringLiteral("app_db.sqlite")));
    AppDatabase::setShared(db);
    db->upsertComments(benchdata::storedTopicRows(topicId, commentTotal, QStringLiteral("http://127.0.0.1:9")));
    const QList<Comment> comments = api_service::getCommentRecordsFromDb(topicId);
    const QString query = QStringLiteral("パン");
    qsizetype ours = 0, baseline = 0;
    bench::comparePair(
        "search-topic", rounds,
        [&](bench::Timer &) { ours += topic_search::hitsFor(comments, query).numbers.size(); },
        [&](bench::Timer &) {
            QList<qint64> hits;
            for (const Comment &c : comments)
                if (c.body.contains(query))
                    hits.append(c.no);
            baseline += hits.size();
        });
    if (ours != baseline || ours == 0)
        std::fprintf(stderr, "search-topic: %lld hits against %lld\n", qint64(ours), qint64(baseline));
    AppDatabase::setShared(nullptr);
}

} // namespace

LUMIE_BENCH("search-topic", [] { run(); });
