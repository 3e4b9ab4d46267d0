// Answering a search of the archive index: the matching documents in the
// asked order, grouped by topic with snippets, what the store knows of
// them, and then every topic's hit count.
#include "storage/archiveindexworker.h"

#include "storage/archiveindexdocs.h"

#include <QSqlError>
#include <QVariant>

using namespace archivedocs;

// Builds one Result and hands it to the owner's thread. A search of every document is delivered
// twice: first with each group counting only the hits taken, then, unless a newer request is
// already waiting, with per-topic counts from the full-text table. Narrower scopes are delivered
// once.
void ArchiveIndexWorker::_answer(quint64 id, const ArchiveIndex::Request &request)
{
    ArchiveIndex::Result result;
    result.requestId = id;
    const archivetext::Query query = archivetext::parseQuery(request.text);
    result.words = query.words;
    result.truncated = query.truncated;
    // The inner lambda copies result at the moment deliver runs, so changes made to result
    // afterwards reach only later deliveries.
    auto deliver = [&] {
        QMetaObject::invokeMethod(_owner, [owner = _owner, result] { emit owner->resultReady(result); }, Qt::QueuedConnection);
    };
    // An empty query or an index that did not open still gets an answer, carrying the parsed words
    // but no groups.
    if (query.isEmpty() || !_index.isOpen()) {
        deliver();
        return;
    }
    struct Found {
        qint64 id;
        Doc doc;
    };
    QList<Found> found;
    QHash<qint64, int> counted; // hits per topic, where the whole scope was read
    // A limit of zero or below is treated as one.
    const int limit = std::max(1, request.limit);
    // The confirmation against the stored text: the normalised name and body must contain every
    // query word.
    auto matches = [&](const Doc &d) { return archivetext::containsAll(indexedText(d.name, d.body), query.words); };

    const QString pairs = archivetext::pairExpression(query.words);
    const QString chars = archivetext::charExpression(query.words);
    // The pairs table answers whenever the words yield a pair expression; only a query without one
    // falls back to the chars table.
    const QString table = pairs.isEmpty() ? QStringLiteral("chars") : QStringLiteral("pairs");
    const QString expression = pairs.isEmpty() ? chars : pairs;
    if (request.scope == ArchiveIndex::Scope::All) {
        // The index's answer streams in the asked order; the first `limit`
        // that the stored text confirms are taken.
        QSqlQuery &q = _stmt(QStringLiteral("SELECT d.id, d.body, d.name, d.clipped, d.label FROM %1 f JOIN docs d ON d.id = f.rowid "
                                            "WHERE %1 MATCH ? ORDER BY %2")
                                 .arg(table, request.order == ArchiveIndex::Order::Relevance ? QStringLiteral("f.rank")
                                                                                              : QStringLiteral("f.rowid")));
        q.bindValue(0, expression);
        // _exec has already handled the failure, which may mean rolling back or setting the index
        // aside; the answer only carries a message.
        if (!_exec(q)) {
            result.error = QStringLiteral("検索できませんでした");
            deliver();
            return;
        }
        // Pairs are exact: only one-character words of a mixed query need a look at the text.
        const bool check = !pairs.isEmpty() && !chars.isEmpty();
        // `scanned` counts every row read, confirmed or not. So 20000 rows that all fail the text
        // check end the search with fewer than `limit` hits.
        for (int scanned = 0; found.size() < limit && scanned < maxScanned && q.next(); ++scanned) {
            const Doc d{q.value(1).toString(), q.value(2).toString(), q.value(3).toBool(), q.value(4).toLongLong()};
            if (!check || matches(d))
                found.append({q.value(0).toLongLong(), d});
        }
        q.finish();
    } else {
        // Other scopes skip the full-text tables and read every clipped document, memos having an
        // odd id. Each row is checked against its text, so `counted` ends up exact even past the
        // limit.
        QString sql = QStringLiteral("SELECT id, body, name, clipped, label FROM docs WHERE clipped = 1");
        if (request.scope == ArchiveIndex::Scope::Memos)
            sql += QStringLiteral(" AND (id & 1) = 1");
        if (request.labelId >= 0)
            sql += QStringLiteral(" AND label = ?");
        sql += QStringLiteral(" ORDER BY id");
        QSqlQuery &q = _stmt(sql);
        // The label is the only placeholder, so it binds at position 0.
        if (request.labelId >= 0)
            q.bindValue(0, request.labelId);
        if (!_exec(q)) {
            result.error = QStringLiteral("検索できませんでした");
            deliver();
            return;
        }
        while (q.next()) {
            const Doc d{q.value(1).toString(), q.value(2).toString(), q.value(3).toBool(), q.value(4).toLongLong()};
            if (!matches(d))
                continue;
            const qint64 docIdValue = q.value(0).toLongLong();
            // Every confirmed row is counted for its topic, but only the first `limit` rows are
            // kept.
            ++counted[topicOf(docIdValue)];
            if (found.size() < limit)
                found.append({docIdValue, d});
        }
        q.finish();
    }

    // Grouped by topic in the order of their first hit.
    QHash<qint64, int> groupAt;
    // groupAt maps a topic to its index in result.groups. Hits within a group keep the order in
    // which they were found.
    for (const Found &f : found) {
        const qint64 topicId = topicOf(f.id);
        auto at = groupAt.constFind(topicId);
        if (at == groupAt.cend()) {
            ArchiveIndex::Group g;
            g.topicId = topicId;
            result.groups.append(g);
            at = groupAt.insert(topicId, int(result.groups.size()) - 1);
        }
        ArchiveIndex::Hit hit;
        hit.topicId = topicId;
        hit.number = numberOf(f.id);
        hit.memo = isMemo(f.id);
        hit.name = f.doc.name;
        hit.clipped = f.doc.clipped;
        hit.labelId = f.doc.label;
        // The snippet and its marks come from the body alone, not the name.
        const archivetext::Snippet s = archivetext::snippet(f.doc.body, query.words);
        hit.snippet = s.text;
        hit.marks = s.marks;
        result.groups[*at].hits.append(hit);
        ++result.hitCount;
    }
    // What only the store knows: posting times, clip marks, titles, when
    // last read. Two look-ups for the whole answer, the ids handed over as
    // a JSON list: one statement per hit cost more than the search.
    if (_openStore() && !result.groups.isEmpty()) {
        // These pointers into result stay valid because no group or hit is added after this point.
        QHash<qint64, ArchiveIndex::Group *> groups;
        QHash<std::pair<qint64, qint64>, QList<ArchiveIndex::Hit *>> hits; // a comment and its memo share a row
        QString topicIds, commentKeys;
        for (ArchiveIndex::Group &g : result.groups) {
            groups.insert(g.topicId, &g);
            topicIds += (topicIds.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(g.topicId);
            for (ArchiveIndex::Hit &h : g.hits) {
                // Titles (number 0) have no comment row; their group's data comes from the topics
                // look-up.
                if (h.number == 0)
                    continue;
                QList<ArchiveIndex::Hit *> &at = hits[{h.topicId, h.number}];
                if (at.isEmpty())
                    commentKeys += QStringLiteral("%1[%2,%3]")
                                       .arg(commentKeys.isEmpty() ? QString() : QStringLiteral(","))
                                       .arg(h.topicId)
                                       .arg(h.number);
                at.append(&h);
            }
        }
        QSqlQuery &topic = _storeStmt(QStringLiteral("SELECT id, title, last_viewed_at, comment_count, posted_at FROM topics "
                                                     "WHERE id IN (SELECT value FROM json_each(?))"));
        QSqlQuery &comment = _storeStmt(QStringLiteral(
            "SELECT c.topic_id, c.number, c.posted_at, c.is_clipped, c.label_id, c.clip_memo, c.name FROM json_each(?) k "
            "JOIN comments c ON c.topic_id = json_extract(k.value, '$[0]') AND c.number = json_extract(k.value, '$[1]')"));
        // Held across both look-ups. Per _readGate, it is the shared gate unless the store logs
        // ahead.
        QMutexLocker gate(_readGate());
        topic.bindValue(0, QStringLiteral("[%1]").arg(topicIds));
        // A failed store read is passed over silently: the hits keep the values the index gave
        // them.
        if (topic.exec())
            while (topic.next())
                if (ArchiveIndex::Group *g = groups.value(topic.value(0).toLongLong())) {
                    g->title = topic.value(1).toString();
                    // A null last_viewed_at leaves lastViewedAt untouched; otherwise the value is
                    // read as seconds since the epoch.
                    if (!topic.value(2).isNull())
                        g->lastViewedAt = QDateTime::fromSecsSinceEpoch(topic.value(2).toLongLong());
                    g->commentCount = topic.value(3).toLongLong();
                    g->postedAt = topic.value(4).toString();
                }
        topic.finish();
        if (!hits.isEmpty()) {
            comment.bindValue(0, QStringLiteral("[%1]").arg(commentKeys));
            if (comment.exec())
                while (comment.next())
                    for (ArchiveIndex::Hit *h : hits.value({comment.value(0).toLongLong(), comment.value(1).toLongLong()})) {
                        h->postedAt = comment.value(2).toString();
                        // The store's clip mark and label replace the copies taken from the index.
                        h->clipped = comment.value(3).toBool();
                        h->labelId = comment.value(4).toLongLong();
                        h->clipMemo = comment.value(5).toString();
                        // A memo hit takes the comment's name from the store; a comment hit keeps
                        // the name it was indexed with.
                        if (h->memo)
                            h->name = comment.value(6).toString();
                    }
            comment.finish();
        }
    }
    // `counted` is already complete here, so one delivery suffices.
    if (request.scope != ArchiveIndex::Scope::All) {
        for (ArchiveIndex::Group &g : result.groups)
            g.hitCount = counted.value(g.topicId);
        deliver();
        return;
    }
    // A provisional count, marked as not final, so the hits can be shown before the per-topic
    // counting.
    for (ArchiveIndex::Group &g : result.groups)
        g.hitCount = int(g.hits.size());
    result.final = false;
    deliver();
    {
        // Checked under the mutex that post() takes. A newer search skips the counting, and the
        // provisional answer stays the last one.
        QMutexLocker lock(&_mutex);
        if (_request)
            return; // a newer search: its hits matter more than these counts
    }
    for (ArchiveIndex::Group &g : result.groups) {
        // Ids count down, so firstId (the highest-numbered memo) is a topic's smallest id and
        // lastId (its title) its largest. The range therefore covers exactly that topic.
        QSqlQuery &q = _stmt(QStringLiteral("SELECT count(*) FROM %1 WHERE %1 MATCH ? AND rowid BETWEEN ? AND ?").arg(table));
        q.bindValue(0, expression);
        q.bindValue(1, firstId(g.topicId));
        q.bindValue(2, lastId(g.topicId));
        if (_exec(q) && q.next())
            g.hitCount = std::max(q.value(0).toInt(), int(g.hits.size()));
        q.finish();
    }
    // The second and last delivery for this search.
    result.final = true;
    deliver();
}
