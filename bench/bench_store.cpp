// Storing a 500-comment page as the board sends it: decode the body into
// rows and upsert them, against a plain prepared INSERT of the same rows.
#include "bench.h"

#include "board/apiservice.h"

#include "core/json.h"
#include "storage/appdatabase.h"
#include "storage/archiveindex.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Every row is stored, and in insert mode deleted, under this id, in both databases.
constexpr qint64 topicId = 424242;
constexpr int pageSize = 500;
constexpr int rounds = 31;

// A deterministic page of about 250 kB: Japanese bodies, anchors both ways,
// an image on every fourth comment and a link preview on every seventh.
QByteArray makePage()
{
    // There are eight phrases, and each body picks three of them by index mod 8.
    static const char *const phrases[] = {
        "今日は駅前の新しいパン屋に行ってみたけど、クロワッサンがとても美味しかった。",
        "それは分かる。うちの近所も最近お店が増えて楽しい。",
        "週末は雨らしいから、家で映画でも見ようかな。おすすめある？",
        "この前の話の続きだけど、結局どうなったの？気になって眠れない。",
        "職場の人がみんな優しくて本当に助かっている。感謝しかない。",
        "猫を飼い始めてから生活が一変した。毎朝五時に起こされる。",
        "https://example.com/articles/2025/01/31 を見てほしい。",
        "わかるわ〜！私も同じことで悩んでた時期があった。",
    };
    Json comments = Json::array();
    for (int no = 1; no <= pageSize; ++no) {
        std::string body;
        if (no > 1)
            body += ">>" + std::to_string((no * 7) % (no - 1) + 1) + "\n";
        for (int k = 0; k < 3; ++k)
            body += phrases[(no * 3 + k) % 8], body += k < 2 ? "\n" : "";
        Json c = Json::object();
        c["no"] = no;
        // The day runs from 10 to 29 and the minute from 10 to 59, neither zero-padded.
        c["posted_at"] = "2025/01/" + std::to_string(10 + no % 20) + " 21:" + std::to_string(10 + no % 50);
        c["body"] = body;
        c["name"] = no % 11 ? "匿名" : "名無しさん";
        c["plus"] = (no * 37) % 211;
        c["minus"] = (no * 13) % 17;
        // Comments without an image carry explicit nulls, so the decoder and optText both meet the
        // null case.
        if (no % 4 == 0) {
            c["image_url"] = "https://img.example.com/thumb/" + std::to_string(no) + ".jpg";
            c["original_image_url"] = "https://img.example.com/full/" + std::to_string(no) + ".jpg";
        } else {
            c["image_url"] = nullptr;
            c["original_image_url"] = nullptr;
        }
        // This matches the ">>" line of the body, so the stored anchors agree with the text.
        c["anchors"] = no > 1 ? Json::array({(no * 7) % (no - 1) + 1}) : Json::array();
        Json reverse = Json::array();
        // Only the next 40 numbers are scanned for comments whose anchor is this one. Comment 1
        // gets [2,8], and comment 8 gets 9..48, forty entries, although every later comment quotes
        // it too.
        for (int r = no + 1; r <= std::min(pageSize, no + 40); ++r)
            if ((r * 7) % (r - 1) + 1 == no)
                reverse.push_back(r);
        c["reverse_anchors"] = reverse;
        // Every seventh comment also carries a link preview entry.
        if (no % 7 == 0)
            c["urls"] = Json::array({Json{{"url", "https://example.com/articles/2025/01/31"},
                                          {"title", "記事のタイトル"},
                                          {"description", "記事の説明文がここに入ります。"},
                                          {"thumbnail", nullptr}}});
        comments.push_back(std::move(c));
    }
    Json page = Json::object();
    page["comments"] = std::move(comments);
    page["total"] = pageSize;
    page["title"] = "ベンチマーク用のトピック";
    page["posted_at"] = "2025/01/10 09:00";
    page["thumb"] = nullptr;
    // Both sides parse these same bytes on every round, so parsing is part of what each one is
    // timed on.
    return json::dump(page);
}

// The board client's own decoding of a comment page.
QList<CommentsCompanion> decodeRows(const QByteArray &body)
{
    // The parse and the per-comment conversion are the client's own, so the measured side pays
    // exactly what a real page costs.
    const Json page = json::parse(body);
    QList<CommentsCompanion> rows;
    const Json &comments = page["comments"];
    rows.reserve(qsizetype(comments.size()));
    for (const Json &element : comments)
        rows.append(api_service::_commentRowFromApi(topicId, element));
    return rows;
}

// A Json null becomes a null QVariant, which binds as SQL NULL. Any other value must hold a
// string.
QVariant optText(const Json &v) { return v.is_null() ? QVariant() : QVariant(json::toQString(v.get<std::string>())); }

// Writes the list with no spaces: [8] becomes "[8]" and an empty array becomes "[]".
QString intList(const Json &v)
{
    QString out = QStringLiteral("[");
    for (size_t i = 0; i < v.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        out += QString::number(v[i].get<int>());
    }
    return out + QLatin1Char(']');
}

// The floor: one hand-written prepared statement, one transaction.
class RawStore {
public:
    // Opening an AppDatabase on the same path in an inner scope creates its tables and closes it
    // again before the raw connection opens.
    RawStore(const QString &path, bool upsert)
    {
        {
            AppDatabase schema(path); // same tables as ours
            schema.open();
        }
        // The name depends on upsert, so the two scenarios' connections do not share a name.
        _db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-raw-%1").arg(upsert));
        _db.setDatabaseName(path);
        _db.open();
        _insert = QSqlQuery(_db);
        QString sql = QStringLiteral(
            "INSERT INTO comments (topic_id, number, body, name, posted_at, plus, minus, image_url, "
            "original_image_url, anchors, reverse_anchors) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // With this clause, storing the same (topic_id, number) again updates the row in place.
        // name and posted_at keep their first values.
        if (upsert)
            sql += QStringLiteral(" ON CONFLICT (topic_id, number) DO UPDATE SET body = excluded.body, plus = "
                                  "excluded.plus, minus = excluded.minus, image_url = excluded.image_url, "
                                  "original_image_url = excluded.original_image_url, anchors = excluded.anchors, "
                                  "reverse_anchors = excluded.reverse_anchors");
        if (!_insert.prepare(sql))
            std::fprintf(stderr, "baseline: %s\n", qPrintable(_insert.lastError().text()));
    }
    ~RawStore()
    {
        // The name is read before _db is emptied, because removeDatabase needs it afterwards.
        const QString name = _db.connectionName();
        _insert = QSqlQuery();
        _db.close();
        _db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    void store(const QByteArray &body)
    {
        const Json page = Json::parse(body.constBegin(), body.constEnd());
        // All 500 inserts run inside one transaction with a single commit.
        _db.transaction();
        for (const Json &c : page["comments"]) {
            _insert.bindValue(0, topicId);
            _insert.bindValue(1, c["no"].get<int>());
            _insert.bindValue(2, json::toQString(c["body"].get<std::string>()));
            _insert.bindValue(3, optText(c["name"]));
            _insert.bindValue(4, optText(c["posted_at"]));
            _insert.bindValue(5, c["plus"].get<int>());
            _insert.bindValue(6, c["minus"].get<int>());
            _insert.bindValue(7, optText(c["image_url"]));
            _insert.bindValue(8, optText(c["original_image_url"]));
            _insert.bindValue(9, intList(c["anchors"]));
            _insert.bindValue(10, intList(c["reverse_anchors"]));
            if (!_insert.exec())
                std::fprintf(stderr, "baseline: %s\n", qPrintable(_insert.lastError().text()));
        }
        _db.commit();
    }
    void clear()
    {
        // Empties the whole table, so the next insert-mode store adds every row anew.
        QSqlQuery(_db).exec(QStringLiteral("DELETE FROM comments"));
    }

private:
    QSqlDatabase _db;
    QSqlQuery _insert;
};

// upsert chooses between inserting into an empty topic each round and overwriting the rows already
// stored.
void run(const char *id, bool upsert)
{
    QTemporaryDir dir;
    const QByteArray body = makePage();
    AppDatabase ours(dir.filePath(QStringLiteral("ours.sqlite")));
    ours.open();
    // Indexing on, as in the application: each stored page reaches the archive index.
    ArchiveIndex index(dir.filePath(QStringLiteral("archive_index.sqlite")), ours.filePath(), ours.writeGate());
    // Each upsert's changes are handed to the archive index, so the measured side includes noting
    // them.
    ours.setChangeListener([&index](const StoreChanges &changes) { index.noteChanges(changes); });
    RawStore baseline(dir.filePath(QStringLiteral("baseline.sqlite")), upsert);
    // In upsert mode both databases already hold the page, so every timed round overwrites
    // existing rows.
    if (upsert) { // both start from the stored page
        ours.upsertComments(decodeRows(body));
        baseline.store(body);
    }
    bench::comparePair(
        id, rounds,
        [&](bench::Timer &t) {
            // Removing the rows and waiting for the index are untimed. Only decoding and upserting
            // are measured.
            t.pause();
            if (!upsert)
                ours.deleteUnclippedComments(topicId);
            // Without this wait, index work left over from the previous round could overlap the
            // timed upsert.
            index.waitUntilIdle(); // the index works behind; each round starts with it caught up
            t.resume();
            ours.upsertComments(decodeRows(body));
        },
        [&](bench::Timer &t) {
            // The baseline table is cleared, untimed, only in insert mode. In upsert mode its rows
            // stay for the conflict path.
            if (!upsert) {
                t.pause();
                baseline.clear();
                t.resume();
            }
            baseline.store(body);
        });
}

} // namespace

// Both scenarios share run(). The flag picks insert or upsert mode, and the id names the reported
// pair.
LUMIE_BENCH("store-comment-page", [] { run("store-comment-page", false); });
LUMIE_BENCH("upsert-comment-page", [] { run("upsert-comment-page", true); });
