// The archive index: what a query finds in a small store, that every write
// of the store reaches it, and that a damaged index file is rebuilt without
// touching the store.
#include "core/json.h"
#include "storage/appdatabase.h"
#include "storage/archiveindex.h"
#include "storage/storageapi.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Sets only topic, number, body, poster name and a posting time shared by every row, unless a test
// overwrites postedAt as storeDetailsReachEveryHitOfEveryTopic does.
CommentsCompanion row(qint64 topic, int no, const QString &body, const QString &name = QStringLiteral("匿名"))
{
    return CommentsCompanion{.topicId = topic, .number = no, .body = body, .name = name,
                             .postedAt = QStringLiteral("2025/01/31 21:05")};
}

// The store and its index wired as the application wires them.
struct Archive {
    // The store is made the shared instance before it is opened, so code reaching it through
    // AppDatabase::shared() during a test sees this store; the index opens last because it needs
    // the store's file path and write gate.
    explicit Archive(const QString &dir) : path(dir)
    {
        db = std::make_shared<AppDatabase>(dir + QStringLiteral("/app_db.sqlite"));
        AppDatabase::setShared(db);
        db->open();
        openIndex();
    }
    ~Archive()
    {
        // Undoes the constructor in reverse: listener and index go first, then the shared store is
        // cleared.
        closeIndex();
        AppDatabase::setShared(nullptr);
    }
    void openIndex()
    {
        // The index is handed the store's write gate, the same gate a store transaction holds,
        // which readsTheStoreBesideAWriteInProgress relies on.
        index = std::make_unique<ArchiveIndex>(indexPath(), db->filePath(), db->writeGate());
        // Every store write reports its StoreChanges to the index through this listener; writes
        // made while the index is closed are picked up by a later build instead.
        db->setChangeListener([i = index.get()](const StoreChanges &c) { i->noteChanges(c); });
    }
    void closeIndex()
    {
        // Cleared before the reset because the listener holds a raw pointer to the index, and a
        // store write after index.reset() would otherwise call into a destroyed object.
        db->setChangeListener(nullptr);
        index.reset();
    }
    QString indexPath() const { return path + QStringLiteral("/archive_index.sqlite"); }

    ArchiveIndex::Result search(const QString &text, ArchiveIndex::Scope scope = ArchiveIndex::Scope::All,
                                qint64 label = -1, ArchiveIndex::Order order = ArchiveIndex::Order::Newest)
    {
        // Waits for pending indexing so the query sees every earlier write, and creates the spy
        // before issuing the request so a fast resultReady is not missed.
        index->waitUntilIdle();
        QSignalSpy spy(index.get(), &ArchiveIndex::resultReady);
        const quint64 id = index->search({text, scope, label, order});
        // Polls up to 100 times at 100 ms, about ten seconds, until the last emitted result is the
        // final one for this request id; partial or stale results are passed over.
        for (int i = 0; i < 100; ++i) {
            if (!spy.isEmpty()) {
                const auto last = spy.last().at(0).value<ArchiveIndex::Result>();
                if (last.requestId == id && last.final)
                    break;
            }
            spy.wait(100);
        }
        // A search that never answered yields an empty Result, so a timeout shows up as no hits
        // rather than a hang.
        if (spy.isEmpty())
            return {};
        return spy.last().at(0).value<ArchiveIndex::Result>();
    }
    // "topic/number" per hit ("m" for a memo), in the order given.
    QStringList hits(const QString &text, ArchiveIndex::Scope scope = ArchiveIndex::Scope::All, qint64 label = -1)
    {
        QStringList out;
        // Groups and their hits are flattened in the order given; number 0 is a topic's title hit,
        // e.g. 200/0 when 猫 matches the title 猫カフェの思い出.
        for (const auto &g : search(text, scope, label).groups)
            for (const auto &h : g.hits)
                out << QStringLiteral("%1/%2%3").arg(h.topicId).arg(h.number).arg(h.memo ? QStringLiteral("m") : QString());
        return out;
    }

    // The profile directory holding both the store file and the index file.
    QString path;
    // Shared because AppDatabase::setShared takes a shared pointer to the same store.
    std::shared_ptr<AppDatabase> db;
    std::unique_ptr<ArchiveIndex> index;
};

// Ten comments in topic 100 and one in topic 200, picked to exercise matching: ＡＢＣ against abc,
// half-width kana, query-syntax text in row 7, an emoji, a line break in row 9 and a distinct
// poster name in row 10.
void storeSample(AppDatabase &db)
{
    db.upsertTopics({TopicsCompanion{.id = 100, .title = QStringLiteral("週末の話")},
                     TopicsCompanion{.id = 200, .title = QStringLiteral("猫カフェの思い出")}});
    db.upsertComments({
        row(100, 1, QStringLiteral("ＡＢＣの新商品")),
        row(100, 2, QStringLiteral("abcが好き")),
        row(100, 3, QStringLiteral("ｶﾀｶﾅで書く")),
        row(100, 4, QStringLiteral("猫を飼っている")),
        row(100, 5, QStringLiteral("爪切りが苦手")),
        row(100, 6, QStringLiteral("猫の爪切り、大変")),
        row(100, 7, QStringLiteral("式は \"a*b\" NEAR(x) AND body: (括弧) だよ")),
        row(100, 8, QStringLiteral("今日も😀です")),
        row(100, 9, QStringLiteral("爪\n切りの話")),
        row(100, 10, QStringLiteral("こんにちは"), QStringLiteral("ねこ好き")),
        row(200, 1, QStringLiteral("いい店だった")),
    });
}

// Hashes the whole file so a test can show the store file is unchanged byte for byte after the
// index is damaged and rebuilt.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestArchiveIndex : public QObject {
    Q_OBJECT
private slots:
    void findsWhatIsStored_data()
    {
        // Each row pairs a query with the hits expected from storeSample, in the order hits()
        // lists them.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // Turns UTF-8 literals into a QStringList so expected lists, including the empty l({}),
        // can be written inline.
        const auto l = [](std::initializer_list<const char *> items) {
            QStringList out;
            for (const char *s : items)
                out << QString::fromUtf8(s);
            return out;
        };
        // Case and width are folded: both abc and ＡＢＣ find rows 1 and 2, with the higher number
        // listed first.
        QTest::newRow("case") << QStringLiteral("abc") << l({"100/2", "100/1"});
        QTest::newRow("full width") << QStringLiteral("ＡＢＣ") << l({"100/2", "100/1"});
        // Half-width kana is found whether the query is typed half-width or as ordinary katakana.
        QTest::newRow("half-width kana") << QStringLiteral("ｶﾀｶﾅ") << l({"100/3"});
        QTest::newRow("kana as typed") << QStringLiteral("カタカナ") << l({"100/3"});
        // One character matches titles too: 200/0 is topic 200's title, then rows 6 and 4 of topic
        // 100; topic 100's title 週末の話 has no 猫.
        QTest::newRow("one character, titles too") << QStringLiteral("猫") << l({"200/0", "100/6", "100/4"});
        QTest::newRow("two characters") << QStringLiteral("爪切") << l({"100/6", "100/5"});
        QTest::newRow("three characters") << QStringLiteral("爪切り") << l({"100/6", "100/5"});
        // Space-separated words must all match one comment: only row 6 holds both 猫 and 爪切り, and a
        // one-character word combines the same way.
        QTest::newRow("two words") << QStringLiteral("猫 爪切り") << l({"100/6"});
        QTest::newRow("one- and two-character words") << QStringLiteral("猫 大変") << l({"100/6"});
        // Quotes, star, NEAR, AND, a column prefix and parentheses are all searched as literal
        // text, each finding row 7; even an unbalanced lone quote still finds it.
        QTest::newRow("quotes and star") << QStringLiteral("\"a*b\"") << l({"100/7"});
        QTest::newRow("lone quote") << QStringLiteral("\"") << l({"100/7"});
        QTest::newRow("NEAR") << QStringLiteral("NEAR(x)") << l({"100/7"});
        QTest::newRow("AND") << QStringLiteral("AND") << l({"100/7"});
        QTest::newRow("column filter") << QStringLiteral("body:") << l({"100/7"});
        QTest::newRow("parentheses") << QStringLiteral("(括弧)") << l({"100/7"});
        QTest::newRow("emoji") << QStringLiteral("😀") << l({"100/8"});
        // Row 9 splits 爪 and 切りの話 across a line break, so a query spanning the break finds nothing
        // while text after it matches.
        QTest::newRow("not across a line break") << QStringLiteral("爪切りの") << l({});
        QTest::newRow("after a line break") << QStringLiteral("切りの話") << l({"100/9"});
        // Poster names are searched as well: ねこ好き appears only as row 10's name.
        QTest::newRow("poster name") << QStringLiteral("ねこ好き") << l({"100/10"});
        QTest::newRow("nothing") << QStringLiteral("存在しない") << l({});
    }
    void findsWhatIsStored()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        // A fresh directory per data row, so every case starts from an empty store and index.
        QTemporaryDir dir;
        Archive a(dir.path());
        storeSample(*a.db);
        QCOMPARE(a.hits(query), expected);
    }

    void groupsHitsWithSnippetsAndStoreDetails()
    {
        QTemporaryDir dir;
        Archive a(dir.path());
        storeSample(*a.db);
        // Marking topic 100 as viewed is what gives the group a lastViewedAt value below.
        a.db->markTopicAsViewed(100, 10, std::nullopt, QStringLiteral("週末の話"));
        const auto result = a.search(QStringLiteral("爪切り"));
        QCOMPARE(result.groups.size(), 1);
        const auto &g = result.groups.first();
        QCOMPARE(g.title, QStringLiteral("週末の話"));
        QCOMPARE(g.hitCount, 2);
        QVERIFY(g.lastViewedAt.has_value());
        const auto &h = g.hits.first();
        QCOMPARE(h.postedAt, QStringLiteral("2025/01/31 21:05"));
        QCOMPARE(h.name, QStringLiteral("匿名"));
        // Marks are start and end offsets into the snippet: in 猫の爪切り、大変 the word 爪切り runs from
        // index 2 up to, not including, 5.
        QCOMPARE(h.snippet, QStringLiteral("猫の爪切り、大変"));
        QCOMPARE(h.marks, (QList<std::pair<int, int>>{{2, 5}}));
        QCOMPARE(result.words, QStringList{QStringLiteral("爪切り")});
    }

    void storeDetailsReachEveryHitOfEveryTopic()
    {
        // What the store adds to an answer (titles, posting times, clip
        // marks, the poster of a memo's comment) is read for all hits at
        // once; each hit gets its own row's.
        QTemporaryDir dir;
        Archive a(dir.path());
        a.db->upsertTopics({TopicsCompanion{.id = 100, .title = QStringLiteral("週末の話")},
                            TopicsCompanion{.id = 200, .title = QStringLiteral("猫カフェの思い出")}});
        auto posted = [](qint64 topic, int no, const QString &body, const QString &name, const QString &when) {
            CommentsCompanion r = row(topic, no, body, name);
            r.postedAt = when;
            return r;
        };
        a.db->upsertComments({posted(100, 1, QStringLiteral("猫の話その一"), QStringLiteral("一郎"), QStringLiteral("2025/01/01 10:00")),
                              posted(100, 2, QStringLiteral("猫の話その二"), QStringLiteral("二郎"), QStringLiteral("2025/01/02 10:00")),
                              posted(200, 5, QStringLiteral("猫カフェに行った"), QStringLiteral("五郎"), QStringLiteral("2025/02/05 10:00"))});
        const qint64 label = a.db->addClipLabel(QStringLiteral("猫"));
        // Comment 2 is clipped under a label and then given a memo, so it is found both as the
        // comment 100/2 and as the memo 100/2m.
        Comment clipped;
        clipped.no = 2;
        clipped.body = QStringLiteral("猫の話その二");
        clipped.name = QStringLiteral("二郎");
        clipped.postedAt = QStringLiteral("2025/01/02 10:00");
        api_service::addClippedComment(100, QStringLiteral("週末の話"), clipped, label);
        api_service::updateClippedCommentMemo(100, 2, QStringLiteral("猫が好きなメモ"));

        const auto result = a.search(QStringLiteral("猫"));
        // With the default Newest order, topic 200, posted 2025/02/05, comes before topic 100; the
        // memo hit sits just before its own comment.
        QCOMPARE(a.hits(QStringLiteral("猫")), (QStringList{QStringLiteral("200/5"), QStringLiteral("200/0"), QStringLiteral("100/2m"),
                                                            QStringLiteral("100/2"), QStringLiteral("100/1")}));
        QCOMPARE(result.groups.size(), 2);
        QCOMPARE(result.groups[0].title, QStringLiteral("猫カフェの思い出"));
        QCOMPARE(result.groups[1].title, QStringLiteral("週末の話"));
        struct Expected {
            QString name, postedAt, clipMemo;
            bool clipped;
        };
        // One entry per flattened hit in the order just checked; the title hit carries no poster,
        // time or clip data.
        const QList<Expected> expected = {
            {QStringLiteral("五郎"), QStringLiteral("2025/02/05 10:00"), {}, false},
            {{}, {}, {}, false}, // the title
            {QStringLiteral("二郎"), QStringLiteral("2025/01/02 10:00"), QStringLiteral("猫が好きなメモ"), true},
            {QStringLiteral("二郎"), QStringLiteral("2025/01/02 10:00"), QStringLiteral("猫が好きなメモ"), true},
            {QStringLiteral("一郎"), QStringLiteral("2025/01/01 10:00"), {}, false},
        };
        int i = 0;
        for (const auto &g : result.groups)
            for (const auto &h : g.hits) {
                const Expected &e = expected.at(i++);
                QCOMPARE(h.name, e.name);
                QCOMPARE(h.postedAt, e.postedAt);
                QCOMPARE(h.clipMemo, e.clipMemo);
                QCOMPARE(h.clipped, e.clipped);
                // Unclipped hits report label 0; both hits of comment 2, memo and comment, carry
                // the clip's label.
                QCOMPARE(h.labelId, e.clipped ? label : 0);
            }
    }

    void everyStoreWriteReachesTheIndex()
    {
        QTemporaryDir dir;
        Archive a(dir.path());
        storeSample(*a.db);
        const qint64 label = a.db->addClipLabel(QStringLiteral("料理"));

        // A later page (a delta, a reload) in one transaction with its topic.
        a.db->transaction([&] { a.db->upsertComments({row(100, 11, QStringLiteral("新しいコメント"))}); });
        QCOMPARE(a.hits(QStringLiteral("新しいコメント")), QStringList{QStringLiteral("100/11")});
        // An edited body replaces the old text.
        a.db->upsertComments({row(100, 11, QStringLiteral("書き直した"))});
        QCOMPARE(a.hits(QStringLiteral("新しいコメント")), QStringList{});
        QCOMPARE(a.hits(QStringLiteral("書き直した")), QStringList{QStringLiteral("100/11")});

        // Clipping a comment of a topic never stored, its memo, and an imported clip.
        Comment c;
        c.no = 3;
        c.body = QStringLiteral("クリップした本文");
        // Topic 300 was never stored, yet the clip's body and its topic title, found as 300/0, are
        // both indexed.
        api_service::addClippedComment(300, QStringLiteral("別のトピ"), c, label);
        api_service::updateClippedCommentMemo(300, 3, QStringLiteral("あとで読むメモ"));
        Json imported = Json::object();
        imported["topicId"] = 400;
        imported["no"] = 9;
        imported["body"] = "取り込んだ本文";
        imported["topicTitle"] = "取り込みトピ";
        imported["memo"] = "取り込んだメモ";
        api_service::importClipDirectly(imported);
        QCOMPARE(a.hits(QStringLiteral("クリップした")), QStringList{QStringLiteral("300/3")});
        QCOMPARE(a.hits(QStringLiteral("あとで読む")), QStringList{QStringLiteral("300/3m")});
        // An imported clip with a memo gives two hits, the memo before the clip body.
        QCOMPARE(a.hits(QStringLiteral("取り込んだ")), (QStringList{QStringLiteral("400/9m"), QStringLiteral("400/9")}));
        QCOMPARE(a.hits(QStringLiteral("別のトピ")), QStringList{QStringLiteral("300/0")});

        // Scopes: clips (under a label) and memos.
        Comment cat;
        cat.no = 4;
        cat.body = QStringLiteral("猫を飼っている");
        // Clipped under label 0 rather than 料理, so the label-filtered query below leaves it out.
        api_service::addClippedComment(100, QStringLiteral("週末の話"), cat, 0);
        // Clips scope with label -1 covers every label; passing the 料理 id narrows it to 300/3, the
        // only clip added under that label.
        QCOMPARE(a.hits(QStringLiteral("本文"), ArchiveIndex::Scope::Clips), (QStringList{QStringLiteral("400/9"), QStringLiteral("300/3")}));
        QCOMPARE(a.hits(QStringLiteral("本文"), ArchiveIndex::Scope::Clips, label), QStringList{QStringLiteral("300/3")});
        QCOMPARE(a.hits(QStringLiteral("メモ"), ArchiveIndex::Scope::Memos), (QStringList{QStringLiteral("400/9m"), QStringLiteral("300/3m")}));
        // Comment 4 is both stored and clipped, yet Clips scope lists it once, and the unclipped
        // row 6 drops out.
        QCOMPARE(a.hits(QStringLiteral("猫"), ArchiveIndex::Scope::Clips), QStringList{QStringLiteral("100/4")});
        api_service::deleteClipLabel(label);
        // Once the label is deleted, filtering by its old id finds no clip.
        QCOMPARE(a.hits(QStringLiteral("本文"), ArchiveIndex::Scope::Clips, label), QStringList{});

        // Removing a topic's comments keeps its clips; un-clipping hides the memo.
        api_service::deleteTopicComments(100);
        // Only the title 200/0 and the clip 100/4 remain: the clip outlives the deleted comment
        // rows of topic 100.
        QCOMPARE(a.hits(QStringLiteral("猫")), (QStringList{QStringLiteral("200/0"), QStringLiteral("100/4")}));
        api_service::removeClippedComment(300, 3);
        // Un-clipping removes both the memo and the clip body from every scope.
        QCOMPARE(a.hits(QStringLiteral("あとで読む")), QStringList{});
        QCOMPARE(a.hits(QStringLiteral("クリップした"), ArchiveIndex::Scope::Clips), QStringList{});

        // A renamed topic is found by its new title only.
        a.db->upsertTopics({TopicsCompanion{.id = 200, .title = QStringLiteral("犬カフェ")}});
        QCOMPARE(a.hits(QStringLiteral("猫カフェ")), QStringList{});
        QCOMPARE(a.hits(QStringLiteral("犬カフェ")), QStringList{QStringLiteral("200/0")});
    }

    void readsTheStoreBesideAWriteInProgress()
    {
        QTemporaryDir dir;
        Archive a(dir.path());
        storeSample(*a.db);
        QCOMPARE(a.hits(QStringLiteral("爪切り")).size(), 2);
        // A search reads titles and posting times from the store while a
        // batch of the painting thread is open (its gate held): it answers
        // at once, with what was committed.
        bool answered = false;
        ArchiveIndex::Result result;
        // The transaction holds the write gate while the search runs; the spy waits up to five
        // seconds inside it, so a search that blocked on the gate would time out.
        a.db->transaction([&] {
            a.db->upsertComments({row(200, 2, QStringLiteral("書きかけの猫カフェ"))});
            QSignalSpy spy(a.index.get(), &ArchiveIndex::resultReady);
            a.index->search({QStringLiteral("猫カフェ")});
            answered = spy.wait(5000);
            if (answered)
                result = spy.first().at(0).value<ArchiveIndex::Result>();
        });
        QVERIFY(answered);
        QCOMPARE(result.groups.size(), 1);
        // Only committed data answers: the title hit alone, with hitCount 1, while the uncommitted
        // row 200/2 is absent.
        QCOMPARE(result.groups[0].title, QStringLiteral("猫カフェの思い出"));
        QCOMPARE(result.hitCount, 1);
        // After the commit the new row is found next to the title.
        QCOMPARE(a.hits(QStringLiteral("猫カフェ")), (QStringList{QStringLiteral("200/2"), QStringLiteral("200/0")}));
    }

    void buildsAnExistingStoreInTheBackground()
    {
        QTemporaryDir dir;
        Archive a(dir.path());
        // Closed before writing so the listener sees none of the sample; with the file removed,
        // the next open must build everything from the store.
        a.closeIndex();
        storeSample(*a.db); // written before the profile had an index
        QFile::remove(a.indexPath());
        a.openIndex();
        QSignalSpy progress(a.index.get(), &ArchiveIndex::progressChanged);
        QCOMPARE(a.hits(QStringLiteral("爪切り")), (QStringList{QStringLiteral("100/6"), QStringLiteral("100/5")}));
        QVERIFY(a.index->progress().complete);
        QCOMPARE(a.index->progress().percent, 100);
        QVERIFY(!a.index->progress().rebuilt); // a missing file is simply made
        // The build's log went back into the file: none of it is kept.
        QCOMPARE(QFileInfo(a.indexPath() + QStringLiteral("-wal")).size(), 0);
        // A second start opens the file as it is: nothing is set aside or built again.
        a.closeIndex();
        // Reopening an index built by an earlier start finds the same hits without setting
        // anything aside.
        a.openIndex();
        QCOMPARE(a.hits(QStringLiteral("爪切り")).size(), 2);
        QVERIFY(!a.index->progress().rebuilt);
        QVERIFY(!QFile::exists(a.indexPath() + QStringLiteral(".corrupt")));
    }

    void damagedIndexIsSetAsideAndRebuilt_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("deleted") << QStringLiteral("deleted");
        QTest::newRow("truncated") << QStringLiteral("truncated");
        QTest::newRow("garbage") << QStringLiteral("garbage");
        QTest::newRow("older layout") << QStringLiteral("layout");
        QTest::newRow("locked") << QStringLiteral("locked");
    }
    void damagedIndexIsSetAsideAndRebuilt()
    {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        Archive a(dir.path());
        storeSample(*a.db);
        // Enough rows that the index spans many pages.
        QList<CommentsCompanion> rows;
        // 3000 longer rows of topic 500 make the index span many pages, so halving the file cuts
        // into real data.
        for (int no = 1; no <= 3000; ++no)
            rows << row(500, no, QStringLiteral("番号%1の長めのコメントです。猫や犬の話をしています。").arg(no));
        a.db->upsertComments(rows);
        QCOMPARE(a.hits(QStringLiteral("爪切り")).size(), 2);
        a.closeIndex();
        // Hashed only after the index is closed, so the comparison after the rebuild covers the
        // store file alone.
        const QByteArray storeBefore = fileHash(a.db->filePath());

        const QString path = a.indexPath();
        QString lockName;
        if (damage == QLatin1String("deleted")) {
            QVERIFY(QFile::remove(path));
        } else if (damage == QLatin1String("truncated")) {
            QFile f(path);
            QVERIFY(f.resize(f.size() / 2));
        } else if (damage == QLatin1String("garbage")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // 8192 'x' bytes replace the file's contents entirely with something that is not a
            // database.
            f.write(QByteArray(8192, 'x'));
        } else {
            lockName = QStringLiteral("damage-%1").arg(damage);
            // The layout and lock cases open the index file through a separate named connection
            // that stays open until the end of the test.
            auto raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), lockName);
            raw.setDatabaseName(path);
            QVERIFY(raw.open());
            QSqlQuery q(raw);
            // Setting the layout value to 0 makes the file look like an older layout; the locked
            // case holds an exclusive transaction so the index cannot use the file.
            if (damage == QLatin1String("layout"))
                QVERIFY(q.exec(QStringLiteral("UPDATE meta SET value = 0 WHERE key = 'layout'")));
            else
                QVERIFY(q.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")) && q.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        }
        a.openIndex();
        QCOMPARE(a.hits(QStringLiteral("爪切り")), (QStringList{QStringLiteral("100/6"), QStringLiteral("100/5")}));
        // Finding 番号2999の shows the 3000 extra rows were indexed again, not only the sample.
        QCOMPARE(a.search(QStringLiteral("番号2999の")).hitCount, 1);
        // A deleted file is simply made again and leaves no .corrupt copy; every other damage sets
        // the old file aside and counts as a rebuild.
        QCOMPARE(a.index->progress().rebuilt, damage != QLatin1String("deleted"));
        QCOMPARE(QFile::exists(path + QStringLiteral(".corrupt")), damage != QLatin1String("deleted"));
        QCOMPARE(fileHash(a.db->filePath()), storeBefore);
        // Closing and removing the named connection releases the exclusive lock the locked case
        // took.
        if (!lockName.isEmpty()) {
            QSqlDatabase::database(lockName, false).close();
            QSqlDatabase::removeDatabase(lockName);
        }
    }

    void fullDiskStopsIndexingAndTheNextStartCarriesOn()
    {
        QTemporaryDir dir;
        Archive a(dir.path());
        a.closeIndex();
        storeSample(*a.db); // written before the profile had an index
        QList<CommentsCompanion> rows;
        for (int no = 1; no <= 3000; ++no)
            rows << row(500, no, QStringLiteral("番号%1の長めのコメントです。猫や犬の話をしています。").arg(no));
        a.db->upsertComments(rows);
        // How large the whole index grows when each chunk is its own transaction.
        QFile::remove(a.indexPath());
        ArchiveIndex::setLimitsForTests(0, 1);
        a.openIndex();
        a.index->waitUntilIdle();
        QVERIFY(a.index->progress().complete);
        a.closeIndex();
        // File size in 4096-byte units; a 2 MB index, for example, gives 512, and the next run
        // caps at half of that.
        const int pages = int(QFileInfo(a.indexPath()).size() / 4096);
        // The index file and its -wal and -shm companions are all removed so the next open starts
        // from nothing.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(a.indexPath() + QLatin1String(suffix));

        // The disk fills halfway through the build: it stops and says so.
        ArchiveIndex::setLimitsForTests(pages / 2, 1);
        a.openIndex();
        QSignalSpy failed(a.index.get(), &ArchiveIndex::failed);
        a.index->waitUntilIdle();
        const QString full = QStringLiteral("ディスクの空き容量が足りないため、索引の作成を中断しました");
        // If failed fired while waitUntilIdle ran, wait() would time out, so an emission already
        // recorded also passes.
        QVERIFY(failed.wait(5000) || !failed.isEmpty());
        QCOMPARE(failed.first().at(0).toString(), full);
        QCOMPARE(a.index->progress().failure, full);
        QVERIFY(!a.index->progress().complete);
        // What was indexed is still searched; the store keeps its rows and takes new ones.
        QVERIFY(a.search(QStringLiteral("番号")).error.isEmpty());
        a.db->upsertComments({row(600, 1, QStringLiteral("満杯の間に読んだコメント"))});
        QCOMPARE(a.db->getCommentsForTopic(600).size(), 1);

        // The next start, with room again, finishes the build, and what was
        // stored while indexing had stopped is found too.
        ArchiveIndex::setLimitsForTests(0, 0);
        a.closeIndex();
        a.openIndex();
        QCOMPARE(a.hits(QStringLiteral("爪切り")), (QStringList{QStringLiteral("100/6"), QStringLiteral("100/5")}));
        QCOMPARE(a.search(QStringLiteral("番号1の")).hitCount, 1);
        QCOMPARE(a.search(QStringLiteral("番号2999の")).hitCount, 1);
        QCOMPARE(a.hits(QStringLiteral("満杯の間")), QStringList{QStringLiteral("600/1")});
        QVERIFY(a.index->progress().complete);
        QVERIFY(a.index->progress().failure.isEmpty());
        // The partial index is carried on rather than set aside, so the finished build is not
        // counted as a rebuild.
        QVERIFY(!a.index->progress().rebuilt);
    }

    void cutsLongQueriesAndSaysSo()
    {
        QTemporaryDir dir;
        Archive a(dir.path());
        storeSample(*a.db);
        // 300 spaces and 300 'x' make the query long enough to be cut, which the result reports as
        // truncated while 猫 alone is not.
        const auto result = a.search(QStringLiteral("猫") + QString(300, QLatin1Char(' ')) + QString(300, QLatin1Char('x')));
        QVERIFY(result.truncated);
        QCOMPARE(a.search(QStringLiteral("猫")).truncated, false);
    }
};

// Runs the test slots under a core application whose event loop spy.wait spins while waiting for
// the index's signals.
QTEST_GUILESS_MAIN(TestArchiveIndex)
#include "test_archiveindex.moc"
