// The archive index on the heavy profile (2,000,000 stored comments, 5,000
// clips with memos, 50,000 topic titles).
//
// archive-index-heavy: building the index from nothing, against a raw bulk
// insert of the same texts into a bare trigram table; with the index's size
// against the text's, the longest store write on the painting thread while
// the build runs and, apart from it, how late that thread's timer came (what
// the machine's load does to it, which no lock of the index is part of).
// archive-search-heavy: a three-character query and a two-word query, to the
// first 50 grouped hits with snippets, against a raw MATCH … LIMIT 50 on the
// bare table; with a LIKE scan of the comments table for the same text.
// archive-search-short-heavy: one- and two-character queries against the
// three-character one.
#include "bench.h"
#include "heavyfixture.h"

#include "storage/appdatabase.h"
#include "storage/archiveindex.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

QString storePath() { return QDir(benchdata::heavyHome()).filePath(QStringLiteral("data/lumie/app_db.sqlite")); }

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

qint64 fileSize(const QString &path)
{
    qint64 total = 0;
    for (const char *suffix : {"", "-wal"})
        total += QFileInfo(path + QLatin1String(suffix)).size();
    return total;
}

// The floor: SQLite's own trigram tokenizer, fed the same texts in one
// transaction, read from the store with one plain query each.
class BareTable {
public:
    explicit BareTable(const QString &path) : _name(QStringLiteral("bench-bare-%1").arg(++_counter))
    {
        QFile::remove(path);
        _db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _name);
        _db.setDatabaseName(path);
        _db.open();
        QSqlQuery(_db).exec(QStringLiteral("ATTACH DATABASE '%1' AS store").arg(storePath()));
        QSqlQuery(_db).exec(QStringLiteral("CREATE VIRTUAL TABLE t USING fts5(x, tokenize = 'trigram')"));
    }
    ~BareTable()
    {
        _db.close();
        _db = QSqlDatabase();
        QSqlDatabase::removeDatabase(_name);
    }
    // Returns the bytes of text inserted.
    qint64 fill()
    {
        qint64 bytes = 0;
        QSqlQuery insert(_db);
        insert.prepare(QStringLiteral("INSERT INTO t (rowid, x) VALUES (?, ?)"));
        _db.transaction();
        const QString reads[] = {
            QStringLiteral("SELECT -id, title FROM store.topics"),
            QStringLiteral("SELECT rowid, name || char(10) || body FROM store.comments"),
            QStringLiteral("SELECT rowid + 100000000, clip_memo FROM store.comments WHERE is_clipped = 1 AND clip_memo IS NOT NULL"),
        };
        for (const QString &sql : reads) {
            QSqlQuery read(_db);
            read.setForwardOnly(true);
            if (!read.exec(sql))
                std::fprintf(stderr, "bare table: %s\n", qPrintable(read.lastError().text()));
            while (read.next()) {
                const QString text = read.value(1).toString();
                bytes += text.toUtf8().size();
                insert.bindValue(0, read.value(0));
                insert.bindValue(1, text);
                insert.exec();
            }
        }
        _db.commit();
        return bytes;
    }
    int search(const QString &match)
    {
        QSqlQuery q(_db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT rowid, x FROM t WHERE t MATCH ? LIMIT 50"));
        q.bindValue(0, match);
        q.exec();
        int n = 0;
        while (q.next())
            n += q.value(1).toString().isEmpty() ? 0 : 1;
        return n;
    }
    double likeScanMs(const QString &text)
    {
        QElapsedTimer clock;
        clock.start();
        QSqlQuery q(_db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT topic_id, number FROM store.comments WHERE body LIKE ? LIMIT 50"));
        q.bindValue(0, QStringLiteral("%") + text + QStringLiteral("%"));
        q.exec();
        while (q.next()) {
        }
        // All 50 newest would need the whole table: ordered as the index orders them.
        QSqlQuery all(_db);
        all.prepare(QStringLiteral("SELECT topic_id, number FROM store.comments WHERE body LIKE ? ORDER BY topic_id DESC, number DESC LIMIT 50"));
        all.bindValue(0, QStringLiteral("%") + text + QStringLiteral("%"));
        clock.restart();
        all.exec();
        while (all.next()) {
        }
        return double(clock.nsecsElapsed()) / 1e6;
    }

private:
    static inline int _counter = 0;
    QString _name;
    QSqlDatabase _db;
};

struct Built {
    std::unique_ptr<AppDatabase> store;
    std::unique_ptr<ArchiveIndex> index;
    std::unique_ptr<BareTable> bare;
    qint64 textBytes = 0;
};

// What the painting thread went through while the index was built.
struct Held {
    double write = 0; // the longest store write (its gate and SQLite): what the index could hold up
    double late = 0;  // the longest lateness of the thread's 4 ms timer: the machine's load and the worker's share of it
};

// Builds our index while the painting thread writes to the store every 4 ms.
Held buildIndex(Built &b, const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    b.index.reset();
    b.index = std::make_unique<ArchiveIndex>(path, b.store->filePath(), b.store->writeGate());
    Held held;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(4);
    tick.setTimerType(Qt::PreciseTimer);
    QElapsedTimer since;
    since.start();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // The timer was due 4 ms after the last tick ended.
        held.late = std::max(held.late, double(since.nsecsElapsed()) / 1e6 - 4.0);
        QElapsedTimer write;
        write.start();
        b.store->transaction([] {});
        held.write = std::max(held.write, double(write.nsecsElapsed()) / 1e6);
        if (b.index->progress().complete)
            loop.quit();
        since.restart();
    });
    tick.start();
    loop.exec();
    b.index->waitUntilIdle();
    return held;
}

Built &built()
{
    static Built b = [] {
        Built out;
        out.store = std::make_unique<AppDatabase>(storePath());
        out.store->open();
        return out;
    }();
    return b;
}

void ensureBuilt()
{
    Built &b = built();
    if (!b.index) {
        buildIndex(b, scratch().filePath(QStringLiteral("ours.sqlite")));
        b.bare = std::make_unique<BareTable>(scratch().filePath(QStringLiteral("bare.sqlite")));
        b.textBytes = b.bare->fill();
    }
}

// Time to the first answer of a search: its grouped hits with snippets. The
// answer of an earlier search (its hit counts come after the hits) is not it;
// the wait for this one's counts is left out of the timing.
double searchMs(ArchiveIndex &index, const QString &text, int *hits = nullptr, bench::Timer *timer = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    ArchiveIndex::Result got;
    quint64 id = 0;
    const auto connection = QObject::connect(&index, &ArchiveIndex::resultReady, [&](const ArchiveIndex::Result &r) {
        if (r.requestId != id || got.requestId == id)
            return;
        got = r;
        loop.quit();
    });
    id = index.search({text});
    loop.exec();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (timer)
        timer->pause();
    index.waitUntilIdle();
    QCoreApplication::sendPostedEvents(&index); // this search's counts, before the next search listens
    QObject::disconnect(connection);
    if (timer)
        timer->resume();
    if (hits)
        *hits = got.hitCount;
    return ms;
}

void indexHeavy()
{
    if (benchdata::heavyHome().isEmpty())
        return;
    Built &b = built();
    Held held;
    qint64 indexBytes = 0;
    bench::comparePair(
        "archive-index-heavy", 1,
        [&](bench::Timer &) {
            const QString path = scratch().filePath(QStringLiteral("ours.sqlite"));
            held = buildIndex(b, path);
            indexBytes = fileSize(path);
        },
        [&](bench::Timer &) {
            b.bare.reset();
            b.bare = std::make_unique<BareTable>(scratch().filePath(QStringLiteral("bare.sqlite")));
            b.textBytes = b.bare->fill();
        });
    bench::report("archive-index-size-heavy", b.textBytes > 0 ? double(indexBytes) / double(b.textBytes) : 0, "x the text");
    bench::report("archive-index-held-heavy", held.write, "ms longest store write on the painting thread");
    bench::report("archive-index-late-heavy", held.late, "ms longest lateness of the painting thread's 4 ms timer");
}

constexpr int searchRounds = 15;

void searchHeavy()
{
    if (benchdata::heavyHome().isEmpty())
        return;
    ensureBuilt();
    Built &b = built();
    const QString three = QStringLiteral("クロワ");
    const QString twoWords = QStringLiteral("パン屋 美味しかった");
    int hits = 0;
    searchMs(*b.index, three, &hits);
    std::fprintf(stderr, "archive-search-heavy: %d hits listed for %s\n", hits, qPrintable(three));
    bench::comparePair(
        "archive-search-heavy", searchRounds,
        [&](bench::Timer &t) {
            searchMs(*b.index, three, nullptr, &t);
            searchMs(*b.index, twoWords, nullptr, &t);
        },
        [&](bench::Timer &) {
            b.bare->search(QStringLiteral("\"クロワ\""));
            b.bare->search(QStringLiteral("\"パン屋\" \"美味しかった\""));
        });
    const double like = b.bare->likeScanMs(three);
    const double ours = searchMs(*b.index, three);
    bench::report("archive-search-like-heavy", like, "ms LIKE scan of the comments table");
    bench::report("archive-search-speedup-heavy", ours > 0 ? like / ours : 0, "x faster than the LIKE scan");
}

void searchShortHeavy()
{
    if (benchdata::heavyHome().isEmpty())
        return;
    ensureBuilt();
    Built &b = built();
    bench::comparePair(
        "archive-search-short-heavy", searchRounds,
        [&](bench::Timer &t) {
            searchMs(*b.index, QStringLiteral("猫"), nullptr, &t);
            searchMs(*b.index, QStringLiteral("五時"), nullptr, &t);
        },
        [&](bench::Timer &t) {
            searchMs(*b.index, QStringLiteral("クロワ"), nullptr, &t);
            searchMs(*b.index, QStringLiteral("毎朝五"), nullptr, &t);
        });
}

} // namespace

LUMIE_BENCH("archive-index-heavy", indexHeavy);
LUMIE_BENCH("archive-search-heavy", searchHeavy);
LUMIE_BENCH("archive-search-short-heavy", searchShortHeavy);
