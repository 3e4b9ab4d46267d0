// Opening a stored topic: reading its 10,000 comments from the database as
// Comment records (directly, and through the map form), against one
// hand-written prepared SELECT of the same rows into plain structs.
#include "bench.h"
#include "storedtopicrows.h"

#include "core/json.h"
#include "core/records.h"
#include "storage/appdatabase.h"
#include "storage/storageapi.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The rows are stored under this id, and both readers ask for it: RawReader::read binds it and
// getCommentRecordsFromDb receives it.
constexpr qint64 topicId = 515151;
constexpr int commentTotal = 10000;
constexpr int rounds = 21;

// The baseline's record. Each field is filled straight from one SELECT column, with no Comment or
// Json step in between.
struct PlainComment {
    int no = 0;
    QString body, name, postedAt, imageUrl, originalImageUrl;
    int plus = 0, minus = 0;
    QList<int> anchors, reverseAnchors;
};

// "[1,2,3]" as stored; the baseline's own minimal reader.
QList<int> intList(const QString &text)
{
    // The scan collects each run of digits and ends it at the next non-digit. For "[12,3]": '[' is
    // skipped, '1' and '2' build 12, ',' appends 12, '3' builds 3 and ']' appends it. A number
    // with nothing after it is not appended. "[]" gives an empty list.
    QList<int> out;
    int value = 0;
    bool any = false;
    for (QChar ch : text) {
        if (ch.isDigit()) {
            value = value * 10 + ch.digitValue();
            any = true;
        } else if (any) {
            out.append(value);
            value = 0;
            any = false;
        }
    }
    return out;
}

// It owns one named connection and one prepared SELECT, which is reused for every read().
class RawReader {
public:
    explicit RawReader(const QString &path)
    {
        // The connection gets its own name, apart from Qt's default one. The destructor releases
        // the connection under that same name.
        _db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-read-raw"));
        _db.setDatabaseName(path);
        _db.open();
        _select = QSqlQuery(_db);
        // Forward-only fits the single pass read() makes over the rows.
        _select.setForwardOnly(true);
        if (!_select.prepare(QStringLiteral(
                "SELECT number, body, name, posted_at, plus, minus, image_url, original_image_url, anchors, "
                "reverse_anchors FROM comments WHERE topic_id = ? ORDER BY number ASC")))
            std::fprintf(stderr, "baseline: %s\n", qPrintable(_select.lastError().text()));
    }
    ~RawReader()
    {
        // The query and the handle are emptied before removeDatabase. Qt expects no QSqlQuery or
        // QSqlDatabase to still use a connection when it is removed.
        _select = QSqlQuery();
        _db.close();
        _db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("bench-read-raw"));
    }
    QList<PlainComment> read()
    {
        QList<PlainComment> out;
        // Prepared once in the constructor. Only the topic id is bound again on each call.
        _select.bindValue(0, topicId);
        if (!_select.exec())
            std::fprintf(stderr, "baseline: %s\n", qPrintable(_select.lastError().text()));
        while (_select.next()) {
            PlainComment c;
            c.no = _select.value(0).toInt();
            c.body = _select.value(1).toString();
            c.name = _select.value(2).toString();
            c.postedAt = _select.value(3).toString();
            c.plus = _select.value(4).toInt();
            c.minus = _select.value(5).toInt();
            c.imageUrl = _select.value(6).toString();
            c.originalImageUrl = _select.value(7).toString();
            c.anchors = intList(_select.value(8).toString());
            c.reverseAnchors = intList(_select.value(9).toString());
            out.append(std::move(c));
        }
        // Releases the result set so the next exec of the same prepared query starts fresh.
        _select.finish();
        return out;
    }

private:
    QSqlDatabase _db;
    QSqlQuery _select;
};

void run()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app_db.sqlite"));
    auto db = std::make_shared<AppDatabase>(path);
    // The api_service calls below are given no database. They read the rows through this shared
    // instance.
    AppDatabase::setShared(db);
    // Only read here, never loaded: the image addresses need no server.
    db->upsertComments(benchdata::storedTopicRows(topicId, commentTotal, QStringLiteral("http://127.0.0.1:9")));
    {
        // Opened after the rows are upserted, on the same file. The enclosing block destroys it
        // before the shared database is cleared.
        RawReader baseline(path);
        qsizetype sink = 0;
        // What the topic controller does when it opens a stored topic.
        bench::comparePair(
            "load-stored-topic", rounds,
            [&](bench::Timer &) { sink += api_service::getCommentRecordsFromDb(topicId).size(); },
            [&](bench::Timer &) { sink += baseline.read().size(); });
        // The map form other screens read, decoded the way board pages are.
        bench::comparePair(
            "load-stored-topic-maps", rounds,
            [&](bench::Timer &) {
                // Rows come back as Json maps and are turned into Comment records one by one,
                // which adds a conversion step the direct form skips.
                QList<Comment> comments;
                const QList<Json> rows = api_service::getCommentsFromDb(topicId);
                comments.reserve(rows.size());
                for (const Json &row : rows)
                    comments.append(Comment::fromJson(row));
                sink += comments.size();
            },
            [&](bench::Timer &) { sink += baseline.read().size(); });
        // Each of the four lambdas adds the row count it read. If every read returns all 10,000
        // rows and each lambda runs equally often, the sum is a multiple of 40,000, so a remainder
        // means a read came back short.
        if (sink % (4 * commentTotal) != 0)
            std::fprintf(stderr, "load-stored-topic: rows missing\n");
    }
    // Drops the shared handle while the temporary directory holding its file still exists.
    AppDatabase::setShared(nullptr);
}

} // namespace

LUMIE_BENCH("load-stored-topic", [] { run(); });
