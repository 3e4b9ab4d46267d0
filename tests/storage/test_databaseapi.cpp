// The storage functions screens call: maps with fixed keys, history, clips and labels.
#include "core/errors.h"
#include "core/json.h"
#include "storage/appdatabase.h"
#include "storage/notifiers.h"
#include "storage/storageapi.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace api_service;

namespace {

// Returns the keys in the map's own iteration order, so the comparisons check the order in which
// the storage functions emit keys, not just which keys are present.
QStringList keys(const Json &map)
{
    QStringList out;
    for (auto it = map.begin(); it != map.end(); ++it)
        out << QString::fromStdString(it.key());
    return out;
}

// Reads a JSON string value as a QString.
QString str(const Json &v) { return json::toQString(v.get<std::string>()); }

// Builds a board comment with every field filled in. Tests rely on these values, for example the
// postedAt text becoming a new topic row's postedAt, and the name and anchors being kept when a
// comment is clipped again.
Comment comment(int no, const QString &body)
{
    Comment c;
    c.no = no;
    c.body = body;
    c.name = QStringLiteral("名無し");
    c.postedAt = QStringLiteral("2024/05/06 07:08");
    c.plus = 2;
    c.minus = 1;
    c.imageUrl = QStringLiteral("https://img.example/s.jpg");
    c.anchors = {1};
    c.reverseAnchors = {9};
    return c;
}

} // namespace

// The api_service functions work on the shared AppDatabase, so every test installs a new one in a
// fresh directory.
class TestStorageApi : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _dir;
    // The test's own reference, used to write and read rows directly, bypassing the api_service
    // functions.
    std::shared_ptr<AppDatabase> _db;

private slots:
    // A new directory and database for each test function, so label ids and topic rows start
    // empty. For example, the first label added gets id 1.
    void init()
    {
        _dir = std::make_unique<QTemporaryDir>();
        QVERIFY(_dir->isValid());
        _db = std::make_shared<AppDatabase>(_dir->filePath(QStringLiteral("app_db.sqlite")));
        AppDatabase::setShared(_db);
    }
    // The shared handle is cleared first, so that no later call reaches this test's database, and
    // then the test's own reference is dropped. The directory is replaced on the next init.
    void cleanup()
    {
        AppDatabase::setShared(nullptr);
        _db.reset();
    }

    void mapsHaveTheirKeysInOrder()
    {
        addWatchedTopic(1, QStringLiteral("題"), 3, std::nullopt);
        addClippedComment(1, QStringLiteral("題"), comment(2, QStringLiteral("本文")), 0);
        // A comment without a clip, so that the topic has both a clipped and an unclipped stored
        // comment.
        _db->upsertComments({CommentsCompanion{.topicId = 1, .number = 3, .body = QStringLiteral("b")}});

        QCOMPARE(keys(getWatchedTopics().value(0)),
                 (QStringList{"id", "title", "comments", "posted_at", "thumb", "watchedAt"}));
        QCOMPARE(keys(*getTopicMetaFromDb(1)), (QStringList{"total", "posted_at", "thumb"}));
        const QStringList commentKeys{"no", "body", "name", "posted_at", "plus", "minus", "image_url",
                                      "original_image_url", "anchors", "reverse_anchors"};
        // Both stored comments of topic 1, the clipped one and the plain one, must have the same
        // keys in the same order.
        for (const Json &c : getCommentsFromDb(1))
            QCOMPARE(keys(c), commentKeys);
        QCOMPARE(keys(getClippedComments().value(0)),
                 (QStringList{"topicId", "topicTitle", "no", "body", "posted_at", "name", "plus", "minus", "anchors",
                              "reverse_anchors", "image_url", "original_image_url", "clipDate", "labelId", "memo"}));
        QCOMPARE(keys(getClipLabels().value(0)), (QStringList{"id", "name", "createdAt"}));
    }

    void mapsCarryTypedValuesAndLocalIsoTimes()
    {
        // Viewed at 21:05:00.900 and read back as "2025-01-31T21:05:00.000". Only whole seconds
        // survive, and the text is local time with no zone suffix.
        const QDateTime viewed(QDate(2025, 1, 31), QTime(21, 5, 0, 900));
        _db->upsertTopics({TopicsCompanion{.id = 4, .title = QStringLiteral("t"), .commentCount = 12,
                                           .postedAt = QStringLiteral("2025/01/30 10:00"), .lastViewedAt = viewed}});
        const Json topic = getWatchedTopics().value(0);
        QVERIFY(topic["id"].is_number_integer());
        QCOMPARE(topic["comments"].get<int>(), 12);
        // The thumbnail was never set, so the key holds null rather than being missing.
        QVERIFY(topic["thumb"].is_null());
        QCOMPARE(str(topic["watchedAt"]), QStringLiteral("2025-01-31T21:05:00.000"));
        QCOMPARE(getWatchedTopicIds(), QList<qint64>{4});

        // Matches only local times with milliseconds of .000 and no offset. Every label in the
        // list, including the built-in one, must give its creation time in this form.
        const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.000$"));
        addClipLabel(QStringLiteral("L"));
        for (const Json &l : getClipLabels())
            QVERIFY(iso.match(str(l["createdAt"])).hasMatch());

        _db->upsertComments({CommentsCompanion{.topicId = 4, .number = 1, .body = QStringLiteral("b")}});
        const Json c = getCommentsFromDb(4).value(0);
        // The name was never given, so the stored map keeps null.
        QVERIFY(c["name"].is_null());
        QVERIFY(c["anchors"].is_array());
        QCOMPARE(Comment::fromJson(c).name, QStringLiteral("匿名")); // screens decode stored comments like board ones
    }

    void addWatchedTopicRecordsTheViewAndRaisesTheCounter()
    {
        // Gives the row a postedAt and a thumbnail, so the test can show which fields a later
        // watch overwrites and which it keeps.
        _db->upsertTopics({TopicsCompanion{.id = 9, .title = QStringLiteral("old"), .postedAt = QStringLiteral("p"),
                                           .thumbnail = QStringLiteral("thumb.jpg")}});
        const int before = historyUpdateNotifier().value();
        // Watching writes the new title and count and the null postedAt, keeps the stored
        // thumbnail, stamps both times, and raises the history counter by exactly one.
        addWatchedTopic(9, QStringLiteral("new"), 30, std::nullopt);
        QCOMPARE(historyUpdateNotifier().value(), before + 1);
        const auto t = *_db->getTopic(9);
        QCOMPARE(t.title, QStringLiteral("new"));
        QCOMPARE(t.commentCount, 30);
        QCOMPARE(t.postedAt, std::nullopt); // null is written as null
        QCOMPARE(t.thumbnail, QStringLiteral("thumb.jpg"));
        QVERIFY(t.lastViewedAt && t.fetchedAt);

        // Removing a topic from the history keeps its row, so its meta can still be read.
        removeWatchedTopicId(9);
        QVERIFY(getWatchedTopics().isEmpty());
        QCOMPARE(historyUpdateNotifier().value(), before + 2); // every history view hears of a removal
        QVERIFY(getTopicMetaFromDb(9));
        // An id that has no row gives no value for either its meta or its fetch time.
        QCOMPARE(getTopicMetaFromDb(10), std::nullopt);
        QCOMPARE(getTopicFetchedAt(10), std::nullopt);
    }

    void topicListUpdatesRowsWithoutTouchingTheHistory()
    {
        // Topic 1 starts in the history, so the test can check that updating the list leaves its
        // view time alone.
        addWatchedTopic(1, QStringLiteral("one"), 5, QStringLiteral("p1"));
        const auto viewed = _db->getTopic(1)->lastViewedAt;
        // Elements with a title are full rows; those without only set a count. Topic 1 appears
        // twice, full and then count-only. Topic 2 is new, and topic 3 has no row.
        updateWatchedTopicsComments(json::parse(QByteArrayLiteral(
            R"([{"id": 1, "title": "one!", "comments": null, "posted_at": null, "thumb": "t.png"},
                {"id": 2, "title": "two", "comments": 8},
                {"id": 3, "comments": 40},
                {"id": 1, "comments": 7, "posted_at": null}])")));
        const auto one = *_db->getTopic(1);
        QCOMPARE(one.title, QStringLiteral("one!"));
        QCOMPARE(one.commentCount, 7); // the count-only element runs after the full rows
        QCOMPARE(one.postedAt, std::nullopt); // written null by the full row, kept by the count-only one
        QCOMPARE(one.thumbnail, QStringLiteral("t.png"));
        QCOMPARE(one.lastViewedAt, viewed);
        // Topic 2 was created from the list with its count.
        QCOMPARE(_db->getTopic(2)->commentCount, 8);
        QCOMPARE(_db->getTopic(2)->lastViewedAt, std::nullopt); // a list never adds to the history
        QCOMPARE(_db->getTopic(3), std::nullopt);               // a count-only element creates no row
        QCOMPARE(getWatchedTopicIds(), QList<qint64>{1});

        // A wrongly typed element fails the whole list before anything is written.
        QVERIFY_THROWS_EXCEPTION(TypeError, updateWatchedTopicsComments(json::parse(QByteArrayLiteral(
                                                R"([{"id": 5, "title": "five"}, {"id": 6, "title": 6}])"))));
        // Input that is not an array is also rejected as a TypeError.
        QVERIFY_THROWS_EXCEPTION(TypeError, updateWatchedTopicsComments(json::parse(QByteArrayLiteral(R"({"id": 5})"))));
        // Topic 5 was valid in the failed list but was never written, because checking the whole
        // list comes before any write.
        QCOMPARE(_db->getTopic(5), std::nullopt);
    }

    void clippingAnUnstoredTopicCreatesItsRowOutsideTheHistory()
    {
        // Topic 77 has no row, so clipping creates one from the given title and the comment's
        // posting time, but without a view time. That keeps it out of the history.
        addClippedComment(77, QStringLiteral("題名"), comment(5, QStringLiteral("本文")), 0);
        const auto t = *_db->getTopic(77);
        QCOMPARE(t.title, QStringLiteral("題名"));
        QCOMPARE(t.postedAt, QStringLiteral("2024/05/06 07:08"));
        QCOMPARE(t.lastViewedAt, std::nullopt);
        QVERIFY(getWatchedTopics().isEmpty());
        const Json clip = getClippedComments().value(0);
        QCOMPARE(clip["topicTitle"].get<std::string>(), "題名");
        QCOMPARE(clip["no"].get<int>(), 5);
        QCOMPARE(clip["name"].get<std::string>(), "名無し");
        QVERIFY(clip["memo"].is_null());
        // Clipping stamps the time, while no memo is set until one is written.
        QVERIFY(!clip["clipDate"].is_null());
        QCOMPARE(clip["labelId"].get<int>(), 0);

        // A stored topic row is left as it is.
        addClippedComment(77, QStringLiteral("other title"), comment(6, QStringLiteral("b")), 0);
        QCOMPARE(_db->getTopic(77)->title, QStringLiteral("題名"));
    }

    void reclippingKeepsTheMemoAndTakesTheNewLabelAndTime()
    {
        // Clipped with label 2 and given a memo, so the test can see what a later clip keeps and
        // what it replaces.
        addClippedComment(1, QStringLiteral("t"), comment(3, QStringLiteral("b")), 2);
        updateClippedCommentMemo(1, 3, QStringLiteral("大事"));
        const QDateTime old = QDateTime::fromSecsSinceEpoch(1600000000);
        // The clip time is moved back to a fixed past second, so a new stamp from re-clipping is
        // sure to be later.
        _db->updateComments({CommentsCompanion{.topicId = 1, .number = 3, .clippedAt = old}});
        removeClippedComment(1, 3);
        QVERIFY(getClippedComments().isEmpty());

        Comment changed = comment(3, QStringLiteral("b2"));
        changed.plus = 50;
        changed.name = QStringLiteral("other");
        changed.anchors = {};
        changed.imageUrl.reset();
        // Re-clipped with label 5 and a changed body, votes, name and anchors, and no image.
        addClippedComment(1, QStringLiteral("t"), changed, 5);
        const auto c = *_db->getComment(1, 3);
        QVERIFY(c.isClipped);
        // Re-clipping stamps a new time, and the memo survives the unclip and reclip.
        QVERIFY(c.clippedAt && *c.clippedAt > old);
        QCOMPARE(c.clipMemo, QStringLiteral("大事"));
        QCOMPARE(c.labelId, 5);
        // The body, votes and missing image come from the new comment, while the name and anchors
        // stay as they were stored.
        QCOMPARE(c.body, QStringLiteral("b2"));
        QCOMPARE(c.plus, 50);
        QCOMPARE(c.imageUrl, std::nullopt);
        QCOMPARE(c.name, QStringLiteral("名無し"));  // kept
        QCOMPARE(c.anchors, QList<qint64>{1});          // kept
        // An empty memo is stored as empty text.
        updateClippedCommentMemo(1, 3, QString());
        QCOMPARE(_db->getComment(1, 3)->clipMemo, QString()); // empty, not null
    }

    void clipsAreListedNewestFirst()
    {
        for (int no : {1, 2, 3})
            addClippedComment(1, QStringLiteral("t"), comment(no, QStringLiteral("b")), 0);
        // The clip times are offset by 30, 10 and 20 seconds for comments 1, 2 and 3, so newest
        // first gives the order 1, 3, 2.
        const QDateTime base = QDateTime::fromSecsSinceEpoch(1700000000);
        for (auto [no, offset] : {std::pair{1, 30}, {2, 10}, {3, 20}})
            _db->updateComments({CommentsCompanion{.topicId = 1, .number = no, .clippedAt = base.addSecs(offset)}});
        QList<int> order;
        for (const Json &c : getClippedComments())
            order << c["no"].get<int>();
        QCOMPARE(order, (QList<int>{1, 3, 2}));
    }

    // What a topic view asks when it opens: its own clips only, with their labels.
    void clipsOfOneTopicMatchTheFullList()
    {
        // Comment 1 is clipped and then unclipped, comment 5 keeps label 7, and comment 6 is never
        // clipped, so only comment 5 remains as a clip of topic 1.
        addClippedComment(1, QStringLiteral("t"), comment(1, QStringLiteral("a")), 0);
        addClippedComment(1, QStringLiteral("t"), comment(5, QStringLiteral("b")), 7);
        addClippedComment(2, QStringLiteral("u"), comment(5, QStringLiteral("c")), 3);
        _db->upsertComments({CommentsCompanion{.topicId = 1, .number = 6, .body = QStringLiteral("d")}});
        removeClippedComment(1, 1);
        // A clip whose topic row is gone is left out of both.
        _db->upsertComments({CommentsCompanion{.topicId = 9, .number = 2, .body = QStringLiteral("e"), .isClipped = true}});
        // The result maps each comment number to its clip's label id.
        QCOMPARE(getClippedLabelsForTopic(1), (QHash<qint64, qint64>{{5, 7}}));
        QCOMPARE(getClippedLabelsForTopic(2), (QHash<qint64, qint64>{{5, 3}}));
        QVERIFY(getClippedLabelsForTopic(9).isEmpty());
        // Only the clips of topics 1 and 2 are listed; the clip of topic 9, which has no topic
        // row, is left out.
        QCOMPARE(getClippedComments().size(), 2);
    }

    // Clips survive; the topic still counts as not stored, so its page is fetched again.
    void deleteTopicCommentsKeepsClipsButDropsThePage()
    {
        // A plain comment and a clip of the same topic, so deleting the page can be seen to treat
        // them differently.
        _db->upsertComments({CommentsCompanion{.topicId = 4, .number = 1, .body = QStringLiteral("a")}});
        addClippedComment(4, QStringLiteral("t"), comment(2, QStringLiteral("b")), 3);
        updateClippedCommentMemo(4, 2, QStringLiteral("m"));
        QVERIFY(hasCachedCommentsInDb(4));
        QCOMPARE(getCommentsFromDb(4).size(), 2);
        // After deletion, the topic reads as having no stored page and lists no comments, even
        // though its clip, memo and topic row remain.
        deleteTopicComments(4);
        QVERIFY(!hasCachedCommentsInDb(4));
        QVERIFY(getCommentsFromDb(4).isEmpty());
        QCOMPARE(getClippedComments().size(), 1);
        QCOMPARE(getClippedComments().value(0)["memo"].get<std::string>(), "m");
        QVERIFY(getTopicMetaFromDb(4));

        // The page comes back; the clip keeps its memo and label through it.
        _db->upsertComments({CommentsCompanion{.topicId = 4, .number = 1, .body = QStringLiteral("a")},
                             CommentsCompanion{.topicId = 4, .number = 2, .body = QStringLiteral("b"), .plus = 9}});
        QVERIFY(hasCachedCommentsInDb(4));
        QCOMPARE(getCommentsFromDb(4).size(), 2);
        const Json clip = getClippedComments().value(0);
        QCOMPARE(clip["memo"].get<std::string>(), "m");
        QCOMPARE(clip["labelId"].get<int>(), 3);
        QCOMPARE(clip["plus"].get<int>(), 9);

        // A clip of a topic never read is not a stored page either.
        addClippedComment(5, QStringLiteral("u"), comment(1, QStringLiteral("c")), 0);
        QVERIFY(!hasCachedCommentsInDb(5));
        QVERIFY(getCommentsFromDb(5).isEmpty());
    }

    // Opening a stored topic reads records directly; they must be exactly
    // what decoding the maps gives, row for row.
    void commentRecordsEqualTheDecodedMaps()
    {
        // The path screens used before: read the maps and decode each one. Records read directly
        // must equal it.
        const auto decoded = [](qint64 topic) {
            QList<Comment> out;
            for (const Json &m : getCommentsFromDb(topic))
                out.append(Comment::fromJson(m));
            return out;
        };
        // Compares the lengths first and then each pair, printing both comments as JSON when a
        // pair differs.
        const auto checkSame = [&](qint64 topic) {
            const QList<Comment> records = getCommentRecordsFromDb(topic);
            const QList<Comment> expected = decoded(topic);
            QCOMPARE(records.size(), expected.size());
            for (qsizetype i = 0; i < records.size(); ++i)
                QVERIFY2(records[i] == expected[i],
                         qPrintable(QString::fromStdString(records[i].toJson().dump()) + QStringLiteral(" != ")
                                    + QString::fromStdString(expected[i].toJson().dump())));
        };

        // Stored out of order; nulls, empty texts, empty and long lists, a
        // surrogate pair, a clip with memo and label, a local-looking name.
        _db->upsertComments({
            CommentsCompanion{.topicId = 7, .number = 10, .body = QStringLiteral("全部入り\n>>2"),
                              .name = QStringLiteral("名無し"), .postedAt = QStringLiteral("2025/01/02 03:04"),
                              .plus = 12, .minus = 3, .imageUrl = QStringLiteral("https://i.example/s.jpg"),
                              .originalImageUrl = QStringLiteral("https://i.example/o.jpg"),
                              .anchors = QList<qint64>{2, 5}, .reverseAnchors = QList<qint64>{11, 12, 400000}},
            CommentsCompanion{.topicId = 7, .number = 2, .body = QStringLiteral("null だらけ"), .name = std::nullopt,
                              .postedAt = std::nullopt, .imageUrl = std::nullopt, .originalImageUrl = std::nullopt},
            CommentsCompanion{.topicId = 7, .number = 5, .body = QString(), .name = QString(), .postedAt = QString(),
                              .imageUrl = QString(), .originalImageUrl = QString(), .anchors = QList<qint64>{},
                              .reverseAnchors = QList<qint64>{}},
            CommentsCompanion{.topicId = 7, .number = 6, .body = QStringLiteral("絵文字 😀 と\t空白"),
                              .name = QStringLiteral("ローカル"), .plus = 0, .minus = 99},
        });
        // The clip adds comment 3 with a memo and label 4, giving five stored comments with
        // numbers 2, 3, 5, 6 and 10.
        Comment clipped = comment(3, QStringLiteral("クリップ"));
        clipped.originalImageUrl = QStringLiteral("https://img.example/o.jpg");
        addClippedComment(7, QStringLiteral("題"), clipped, 4);
        updateClippedCommentMemo(7, 3, QStringLiteral("メモ"));
        checkSame(7);
        // The checks below index the records, so they are skipped once the comparison has failed.
        if (QTest::currentTestFailed())
            return;
        const QList<Comment> records = getCommentRecordsFromDb(7);
        QCOMPARE(records.size(), 5);
        QList<int> numbers;
        for (const Comment &c : records) {
            numbers << c.no;
            QVERIFY(!c.isLocal);
            QVERIFY(c.urls.isEmpty());
        }
        QCOMPARE(numbers, (QList<int>{2, 3, 5, 6, 10}));
        // Comment 2 stored nulls: its name decodes to 匿名, its posting time to empty text, and its
        // image to no value.
        QCOMPARE(records[0].name, QStringLiteral("匿名"));
        QVERIFY(records[0].postedAt.isEmpty());
        QVERIFY(!records[0].imageUrl);
        // Comment 5 stored empty texts: its name stays empty rather than 匿名, and its image is
        // present but empty, which is distinct from null.
        QCOMPARE(records[2].name, QString());
        QCOMPARE(records[2].imageUrl, std::optional<QString>(QString()));

        // Clips alone, and nothing at all: no stored page either way.
        addClippedComment(8, QStringLiteral("u"), comment(1, QStringLiteral("c")), 0);
        QVERIFY(getCommentRecordsFromDb(8).isEmpty());
        checkSame(8);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(getCommentRecordsFromDb(9).isEmpty());

        // A damaged list column fails both ways with the same message.
        {
            // A separate connection writes a truncated JSON list into comment 6. The handles die
            // at the end of the block, before the connection is removed.
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
            raw.setDatabaseName(_db->filePath());
            QVERIFY(raw.open());
            QSqlQuery q(raw);
            QVERIFY(q.exec(QStringLiteral("UPDATE comments SET reverse_anchors = '[1,' WHERE topic_id = 7 AND number = 6")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("damage"));
        // Both strings stay empty if no FormatError is thrown, in which case the first comparison
        // below fails.
        QString fromMaps, fromRecords;
        try {
            decoded(7);
        } catch (const FormatError &e) {
            fromMaps = QString::fromUtf8(e.what());
        }
        try {
            getCommentRecordsFromDb(7);
        } catch (const FormatError &e) {
            fromRecords = QString::fromUtf8(e.what());
        }
        // The message quotes the damaged text exactly.
        QCOMPARE(fromMaps, QStringLiteral("Not a JSON array of integers: [1,"));
        QCOMPARE(fromRecords, fromMaps);
    }

    void labels()
    {
        // A fresh database lists one label: id 0 with an empty name.
        const auto empty = getClipLabels();
        QCOMPARE(empty.size(), 1);
        QCOMPARE(empty[0]["id"].get<int>(), 0);
        QCOMPARE(empty[0]["name"].get<std::string>(), "");

        // The labels get ids 1, 2 and 3 in creation order.
        addClipLabel(QStringLiteral("a"));
        addClipLabel(QStringLiteral("b"));
        addClipLabel(QStringLiteral("c"));
        addClippedComment(1, QStringLiteral("t"), comment(1, QStringLiteral("x")), 3);
        addClippedComment(1, QStringLiteral("t"), comment(2, QStringLiteral("y")), 2);
        updateClipLabel(2, QStringLiteral("B"));
        // Renaming and deleting label 0 have no effect; it still lists with its empty name.
        updateClipLabel(0, QStringLiteral("zero"));
        deleteClipLabel(0);
        // Deleting label 3 moves comment 1 to label 0, and the comment stays clipped.
        deleteClipLabel(3);
        QStringList names;
        for (const Json &l : getClipLabels())
            names << QString::number(l["id"].get<int>()) + QLatin1Char('=') + str(l["name"]);
        QCOMPARE(names, (QStringList{"0=", "1=a", "2=B"}));
        QCOMPARE(_db->getComment(1, 1)->labelId, 0);
        QVERIFY(_db->getComment(1, 1)->isClipped);
        QCOMPARE(_db->getComment(1, 2)->labelId, 2);
    }

    void myCommentLabelIsCreatedOnceAndTheFirstOneWins()
    {
        // The "other" label takes id 1, so the created label gets id 2.
        addClipLabel(QStringLiteral("other"));
        const qint64 id = getOrCreateMyCommentLabel();
        QCOMPARE(id, 2);
        // A second call returns the same id and adds no row, so there are three labels, counting
        // label 0.
        QCOMPARE(getOrCreateMyCommentLabel(), id);
        QCOMPARE(getClipLabels().size(), 3);
        // A label added afterwards does not change the id returned; the first created label keeps
        // being used.
        addClipLabel(QStringLiteral("📝マイコメント"));
        QCOMPARE(getOrCreateMyCommentLabel(), id);
    }

    void importRestoresTheMemoButNotTheClipDate_data()
    {
        QTest::addColumn<QByteArray>("clip");
        // The expected value is either the clip's fields joined with '|', with "null" for null, or
        // the error kind that importing must raise.
        QTest::addColumn<QString>("expected"); // body|name|plus|labelId|memo|anchors|image, or the error kind
        QTest::newRow("full") << QByteArray(R"({"topicId": 1, "topicTitle": "t", "no": 2, "body": "b", "posted_at": "p",
            "name": "n", "plus": 3, "minus": 1, "anchors": [1], "reverse_anchors": [], "image_url": "i",
            "original_image_url": null, "clipDate": "2020-01-01T00:00:00.000", "labelId": 4, "memo": "m"})")
                              << "b|n|3|4|m|[1]|i";
        // A missing name stays null (shown as 匿名), as a backup of an anonymous clip had it.
        QTest::newRow("only the keys") << QByteArray(R"({"topicId": 1, "no": 2})") << "|null|0|0|null|[]|null";
        QTest::newRow("nulls") << QByteArray(R"({"topicId": 1, "no": 2, "body": null, "name": null, "plus": null, "anchors": null, "memo": null})")
                               << "|null|0|0|null|[]|null";
        // Each of these rows must fail as a TypeError.
        QTest::newRow("missing no") << QByteArray(R"({"topicId": 1})") << "TypeError";
        QTest::newRow("text id") << QByteArray(R"({"topicId": "1", "no": 2})") << "TypeError";
        QTest::newRow("text votes") << QByteArray(R"({"topicId": 1, "no": 2, "plus": "3"})") << "TypeError";
        QTest::newRow("not a list") << QByteArray(R"({"topicId": 1, "no": 2, "anchors": "1"})") << "TypeError";
    }
    void importRestoresTheMemoButNotTheClipDate()
    {
        QFETCH(QByteArray, clip);
        QFETCH(QString, expected);
        try {
            importClipDirectly(json::parse(clip));
        } catch (const LumieError &e) {
            QCOMPARE(e.kind(), expected);
            QVERIFY(getClippedComments().isEmpty());
            QCOMPARE(_db->getTopic(1), std::nullopt);
            return;
        }
        const Json c = getClippedComments().value(0);
        // Renders the clip in the same '|' form as the expected text, with null written as "null"
        // and anchors as compact JSON.
        const QString got = QStringList{str(c["body"]), c["name"].is_null() ? QStringLiteral("null") : str(c["name"]), QString::number(c["plus"].get<int>()),
                                        QString::number(c["labelId"].get<int>()),
                                        c["memo"].is_null() ? QStringLiteral("null") : str(c["memo"]),
                                        QString::fromStdString(c["anchors"].dump()),
                                        c["image_url"].is_null() ? QStringLiteral("null") : str(c["image_url"])}
                                .join(QLatin1Char('|'));
        QCOMPARE(got, expected);
        // The clipDate given in the input is ignored, and the clip gets a new stamp.
        QVERIFY(!str(c["clipDate"]).startsWith(QStringLiteral("2020")));
    }
};

// Called from the main in test_database.cpp with the same arguments, and returns this suite's
// failure count.
int runStorageApiTests(int argc, char **argv)
{
    TestStorageApi test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_databaseapi.moc"
