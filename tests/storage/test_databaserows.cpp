// The store's rows: column encodings, upserts that keep the user's clips,
// un-clipping, batches that fail as a whole, and the history.
#include "core/errors.h"
#include "storage/appdatabase.h"
#include "storage/dbconverters.h"
#include "pagerow.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

#include <limits>

namespace {

// Looks at the file through a connection of its own, past the store.
QVariantList rawColumn(const QString &path, const QString &sql)
{
    // Every call reuses one fixed connection name, and the name is removed again at the end so
    // that the next call can add it afresh.
    const QString name = QStringLiteral("raw-rows");
    QVariantList out;
    {
        // The inner block destroys the database and query handles before removeDatabase runs,
        // because Qt warns if a connection is removed while still in use.
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QSqlQuery q(db);
        // A failure to open the file or run the statement ends the whole test run through qFatal,
        // so a mistyped SQL text cannot pass silently.
        if (!db.open() || !q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        // Only the first column of each row is kept. Statements such as UPDATE or DELETE return no
        // rows, so for them the list stays empty.
        while (q.next())
            out << q.value(0);
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// On an empty result, value(0) gives an invalid QVariant rather than failing, so a missing row
// shows up as a failed comparison.
QVariant rawScalar(const QString &path, const QString &sql) { return rawColumn(path, sql).value(0); }

} // namespace

// All test functions share one temporary directory, but each function and data row gets a file of
// its own in it.
class TestDatabaseRows : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // Reset by init before every test function and data row.
    QString _path;

private slots:
    void init()
    {
        QVERIFY(_dir.isValid());
        // For example, the "two" row of intListConverter uses "rows-intListConvertertwo.sqlite",
        // and a function with no data table gets no suffix.
        _path = _dir.filePath(QStringLiteral("rows-%1%2.sqlite")
                                  .arg(QString::fromLatin1(QTest::currentTestFunction()),
                                       QString::fromLatin1(QTest::currentDataTag() ? QTest::currentDataTag() : "")));
        // Removing any leftover file of that name means each test starts with no database file at
        // all.
        QFile::remove(_path);
    }

    // The accepted text is a bracketed list of integers with optional whitespace. Fractions,
    // exponents, quoted elements, leading zeros, trailing commas, objects, empty text, trailing
    // characters and values outside qint64 must raise FormatError. For those rows the numbers
    // column is not used.
    void intListConverter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QList<qint64>>("numbers");
        QTest::newRow("empty") << "[]" << true << QList<qint64>{};
        QTest::newRow("two") << "[3,7]" << true << QList<qint64>{3, 7};
        QTest::newRow("spaces and negative") << " [ 12 , -5 ]\n" << true << QList<qint64>{12, -5};
        // 2147483648 is one past the largest 32-bit int, so the parser must read into 64 bits.
        QTest::newRow("past 32 bits") << "[2147483648,99999999999]" << true << QList<qint64>{2147483648LL, 99999999999LL};
        QTest::newRow("64-bit range") << "[9223372036854775807,-9223372036854775808]" << true
                                      << QList<qint64>{std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()};
        QTest::newRow("fraction") << "[1.5]" << false << QList<qint64>{};
        QTest::newRow("exponent") << "[1e2]" << false << QList<qint64>{};
        QTest::newRow("text element") << "[\"1\"]" << false << QList<qint64>{};
        QTest::newRow("leading zero") << "[01]" << false << QList<qint64>{};
        QTest::newRow("trailing comma") << "[1,]" << false << QList<qint64>{};
        QTest::newRow("object") << "{}" << false << QList<qint64>{};
        QTest::newRow("empty text") << "" << false << QList<qint64>{};
        QTest::newRow("trailing junk") << "[1]x" << false << QList<qint64>{};
        // These two rows are each one step past the qint64 bounds tested just above; "far too
        // large" checks that a long overflow is also caught rather than wrapped.
        QTest::newRow("too large") << "[9223372036854775808]" << false << QList<qint64>{};
        QTest::newRow("too small") << "[-9223372036854775809]" << false << QList<qint64>{};
        QTest::newRow("far too large") << "[99999999999999999999999]" << false << QList<qint64>{};
    }
    // Valid rows are checked twice: parsed directly, and round-tripped through toSql, so whatever
    // text toSql writes must be text that fromSql accepts.
    void intListConverter()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QList<qint64>, numbers);
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(FormatError, IntListConverter::fromSql(text));
            return;
        }
        QCOMPARE(IntListConverter::fromSql(text), numbers);
        QCOMPARE(IntListConverter::fromSql(IntListConverter::toSql(numbers)), numbers);
    }

    void storesListsAndTimesInTheirColumnEncodings()
    {
        // The 900 ms fraction is there to show truncation. fetched_at keeps whole seconds, so
        // 10:00:00.900 reads back as 10:00:00.000.
        const QDateTime fetched(QDate(2025, 1, 31), QTime(10, 0, 0, 900));
        {
            AppDatabase db(_path);
            db.upsertTopics({TopicsCompanion{.id = 1, .title = QStringLiteral("t"), .fetchedAt = fetched}});
            db.upsertComments({pageRow(1, 1, QStringLiteral("a"), 0, std::nullopt),
                               CommentsCompanion{.topicId = 1, .number = 2, .body = QStringLiteral("b"),
                                                 .anchors = QList<qint64>{12, 15}},
                               // An empty text is a text, not NULL (body may not be NULL).
                               CommentsCompanion{.topicId = 1, .number = 3, .body = QString(), .clipMemo = QString()}});
            // The empty memo reads back as a present empty text, not as an absent value.
            QCOMPARE(db.getComment(1, 3)->clipMemo, QString());
            QCOMPARE(db.getTopic(1)->fetchedAt, fetched.addMSecs(-900));
            // Index 1 is comment 2, which gave no reverseAnchors, so the value comes from the
            // column default.
            QCOMPARE(db.getCommentsForTopic(1)[1].reverseAnchors, QList<qint64>{}); // the column default
        }
        // These raw reads run after the store object has been destroyed. fetched_at holds an
        // integer count of seconds since the epoch.
        QCOMPARE(rawScalar(_path, QStringLiteral("SELECT fetched_at FROM topics")).toLongLong(),
                 fetched.toSecsSinceEpoch());
        // Joining the two list columns in SQL shows their stored text: compact lists with no
        // spaces, and "[]" rather than NULL for an empty list.
        QCOMPARE(rawColumn(_path, QStringLiteral("SELECT anchors || reverse_anchors FROM comments ORDER BY number")),
                 (QVariantList{QStringLiteral("[1][]"), QStringLiteral("[12,15][]"), QStringLiteral("[][]")}));
        // typeof gives SQLite's storage class, so "texttext" proves that both null QStrings were
        // written as TEXT and not as NULL.
        QCOMPARE(rawScalar(_path, QStringLiteral("SELECT typeof(body) || typeof(clip_memo) FROM comments WHERE number = 3")),
                 QVariant(QStringLiteral("texttext")));
    }

    void corruptListColumnFailsTheReadAndNothingElse()
    {
        AppDatabase db(_path);
        db.upsertComments({pageRow(1, 1, QStringLiteral("a"), 0, std::nullopt),
                           pageRow(1, 2, QStringLiteral("b"), 0, std::nullopt)});
        // The write goes through a second connection, past the store's encoder. The "x" element is
        // rejected, just as in the "text element" converter row.
        rawColumn(_path, QStringLiteral("UPDATE comments SET anchors = '[1,\"x\"]' WHERE number = 1"));
        // Both the list read and the single-row read decode the anchors column, so both fail.
        QVERIFY_THROWS_EXCEPTION(FormatError, db.getCommentsForTopic(1));
        QVERIFY_THROWS_EXCEPTION(FormatError, db.getComment(1, 1));
        // The failed read holds no lock: another connection can still write.
        rawColumn(_path, QStringLiteral("UPDATE comments SET anchors = '[]' WHERE number = 1"));
        // Once the column is repaired, both rows read again through the same store object.
        QCOMPARE(db.getCommentsForTopic(1).size(), 2);
    }

    void labelGetsItsCreationTimeFromTheDatabase()
    {
        AppDatabase db(_path);
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        // Adding the same name twice succeeds, so labels are not unique by name; each call returns
        // a new id.
        const qint64 first = db.addClipLabel(QStringLiteral("a"));
        const qint64 second = db.addClipLabel(QStringLiteral("a"));
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        QCOMPARE(first, 1); // 0 stays free for "no label"
        QCOMPARE(second, 2);
        const auto labels = db.getClipLabels();
        QCOMPARE(labels.size(), 2);
        // createdAt falls between the clock readings taken before and after the calls, so it is
        // stamped at insert time.
        QVERIFY(labels[0].createdAt.toSecsSinceEpoch() >= before && labels[0].createdAt.toSecsSinceEpoch() <= after);
        // The time carries no milliseconds, just like fetched_at above.
        QCOMPARE(labels[0].createdAt.time().msec(), 0);
    }

    void refetchedTopicKeepsItsPlaceInTheHistory()
    {
        AppDatabase db(_path);
        db.upsertTopics({TopicsCompanion{.id = 5, .title = QStringLiteral("old"), .thumbnail = QStringLiteral("t.png")}});
        db.markTopicAsViewed(5, 10, QStringLiteral("2025/01/01 10:00"), QStringLiteral("old"));
        const auto viewed = db.getTopic(5)->lastViewedAt;
        QVERIFY(viewed);
        // This upsert gives neither thumbnail nor lastViewedAt. Fields left out keep their stored
        // values, while the fields it does give overwrite them.
        db.upsertTopics({TopicsCompanion{.id = 5, .title = QStringLiteral("new"), .commentCount = 20}});
        auto t = *db.getTopic(5);
        QCOMPARE(t.title, QStringLiteral("new"));
        QCOMPARE(t.commentCount, 20);
        QCOMPARE(t.lastViewedAt, viewed);
        QCOMPARE(t.thumbnail, QStringLiteral("t.png")); // not given: kept
        QCOMPARE(t.postedAt, QStringLiteral("2025/01/01 10:00"));
        QVERIFY(t.fetchedAt); // an update always stamps the fetch time
        // Here the thumbnail is given explicitly as null, unlike the upsert above, which left it
        // out entirely.
        db.upsertTopics({TopicsCompanion{.id = 5, .title = QStringLiteral("new"), .thumbnail = std::nullopt}});
        QCOMPARE(db.getTopic(5)->thumbnail, std::nullopt); // given null: written
        // However often the topic is upserted, it remains one row and one history entry.
        QCOMPARE(db.getHistory().size(), 1);
    }

    void refetchedCommentKeepsClipMemoLabelNameAndTime()
    {
        AppDatabase db(_path);
        // A fixed whole-second time lets the clip time be compared exactly after the round trip.
        const QDateTime clipped = QDateTime::fromSecsSinceEpoch(1700000000);
        db.upsertComments({pageRow(1, 4, QStringLiteral("body"), 3, QStringLiteral("a.jpg"))});
        db.updateComments({CommentsCompanion{.topicId = 1, .number = 4, .isClipped = true, .clippedAt = clipped,
                                             .clipMemo = QStringLiteral("memo"), .labelId = 3}});
        // The refetch changes every page field and drops the image.
        auto again = pageRow(1, 4, QStringLiteral("edited"), 9, std::nullopt);
        again.name = QStringLiteral("other name");
        again.postedAt = QStringLiteral("2026/01/01 00:00");
        again.anchors = QList<qint64>{2, 3};
        again.reverseAnchors = QList<qint64>{8};
        db.upsertComments({again});
        const auto c = *db.getComment(1, 4);
        QVERIFY(c.isClipped);
        QCOMPARE(c.clippedAt, clipped);
        QCOMPARE(c.clipMemo, QStringLiteral("memo"));
        QCOMPARE(c.labelId, 3);
        // name and postedAt keep the values from the first insert made by pageRow; the values set
        // on again are ignored.
        QCOMPARE(c.name, QStringLiteral("匿名"));
        QCOMPARE(c.postedAt, QStringLiteral("2025/01/31 21:05"));
        // By contrast, body, plus and both anchor lists take the refetched values.
        QCOMPARE(c.body, QStringLiteral("edited"));
        QCOMPARE(c.plus, 9);
        QCOMPARE(c.anchors, (QList<qint64>{2, 3}));
        QCOMPARE(c.reverseAnchors, QList<qint64>{8});
        QCOMPARE(c.imageUrl, std::nullopt); // the page lost its image
        QCOMPARE(c.originalImageUrl, std::nullopt);

        // A change that does not give the image columns keeps them.
        db.upsertComments({pageRow(1, 5, QStringLiteral("x"), 0, QStringLiteral("b.jpg"))});
        // This companion gives only body, so the image columns keep what was stored, unlike the
        // full page row above, which set them to null.
        db.upsertComments({CommentsCompanion{.topicId = 1, .number = 5, .body = QStringLiteral("y")}});
        QCOMPARE(db.getComment(1, 5)->imageUrl, QStringLiteral("b.jpg"));
    }

    void toggleClipAlwaysUnclipsAndKeepsMemoAndLabel()
    {
        AppDatabase db(_path);
        db.upsertComments({pageRow(1, 4, QStringLiteral("body"), 3, std::nullopt)});
        db.updateComments({CommentsCompanion{.topicId = 1, .number = 4, .isClipped = true,
                                             .clippedAt = QDateTime::currentDateTime(), .clipMemo = QStringLiteral("m"),
                                             .labelId = 2}});
        for (int i = 0; i < 2; ++i) { // twice: it never clips back
            // toggleClip clears isClipped and clippedAt, but it leaves clipMemo and labelId alone.
            db.toggleClip(1, 4);
            const auto c = *db.getComment(1, 4);
            QVERIFY(!c.isClipped);
            QCOMPARE(c.clippedAt, std::nullopt);
            QCOMPARE(c.clipMemo, QStringLiteral("m"));
            QCOMPARE(c.labelId, 2);
        }
        db.toggleClip(1, 99); // a missing row changes nothing
        QCOMPARE(db.getCommentsForTopic(1).size(), 1);
    }

    void failedBatchLeavesTheTablesUntouched()
    {
        AppDatabase db(_path);
        db.upsertTopics({TopicsCompanion{.id = 1, .title = QStringLiteral("t"), .commentCount = 1}});
        db.upsertComments({pageRow(1, 1, QStringLiteral("one"), 1, std::nullopt)});
        const auto topicsBefore = db.getTopic(1);
        const auto commentsBefore = db.getCommentsForTopic(1);

        // The first two rows of the batch are valid, so they can only be missing afterwards if the
        // whole batch was rolled back.
        auto broken = pageRow(1, 3, QStringLiteral("three"), 3, std::nullopt);
        broken.body = std::nullopt; // NOT NULL: the third row fails
        QVERIFY_THROWS_EXCEPTION(GeneralError, db.upsertComments({pageRow(1, 1, QStringLiteral("changed"), 50, std::nullopt),
                                                                  pageRow(1, 2, QStringLiteral("two"), 2, std::nullopt),
                                                                  broken}));
        // Comment 1 still has "one" and plus 1, and comment 2 never appeared.
        QCOMPARE(db.getCommentsForTopic(1), commentsBefore);

        // A null title fails on the second topic, which also undoes the title change to topic 1.
        QVERIFY_THROWS_EXCEPTION(GeneralError, db.upsertTopics({TopicsCompanion{.id = 1, .title = QStringLiteral("changed")},
                                                               TopicsCompanion{.id = 2, .title = std::nullopt}}));
        QCOMPARE(db.getTopic(1), topicsBefore);
        QCOMPARE(db.getTopic(2), std::nullopt);
        // The board's id is never generated.
        QVERIFY_THROWS_EXCEPTION(GeneralError, db.upsertTopics({TopicsCompanion{.id = 3, .title = QStringLiteral("three")},
                                                               TopicsCompanion{.title = QStringLiteral("no id")}}));
        // Topic 3 was valid but was rolled back along with the row that had no id.
        QCOMPARE(rawScalar(_path, QStringLiteral("SELECT count(*) FROM topics")).toInt(), 1);

        // Batches joined into one transaction fail together.
        QVERIFY_THROWS_EXCEPTION(GeneralError, db.transaction([&] {
            db.updateComments({CommentsCompanion{.topicId = 1, .number = 1, .clipMemo = QStringLiteral("x")}});
            db.updateTopics({TopicsCompanion{.id = 1, .title = std::nullopt}});
        }));
        QCOMPARE(db.getCommentsForTopic(1), commentsBefore);
        db.upsertComments({pageRow(1, 2, QStringLiteral("two"), 2, std::nullopt)}); // still usable
        QCOMPARE(db.getCommentsForTopic(1).size(), 2);
    }

    void deletingRowsNeverCascades()
    {
        AppDatabase db(_path);
        db.upsertTopics({TopicsCompanion{.id = 1, .title = QStringLiteral("t")}});
        db.upsertComments({pageRow(1, 1, QStringLiteral("a"), 0, std::nullopt), pageRow(1, 2, QStringLiteral("b"), 0, std::nullopt)});
        db.updateComments({CommentsCompanion{.topicId = 1, .number = 2, .isClipped = true,
                                             .clippedAt = QDateTime::currentDateTime(), .clipMemo = QStringLiteral("m"), .labelId = 7}});
        // Only comment 1 is unclipped, so only comment 1 is deleted.
        db.deleteUnclippedComments(1);
        const auto left = db.getCommentsForTopic(1);
        QCOMPARE(left.size(), 1); // the clip survives with its memo and label
        QCOMPARE(left[0].number, 2);
        QCOMPARE(left[0].clipMemo, QStringLiteral("m"));
        QCOMPARE(left[0].labelId, 7);
        // A topic whose only row is a clip still counts as having comments.
        QVERIFY(db.hasCommentsForTopic(1));
        QVERIFY(db.getTopic(1));

        // Label 7 was never created with addClipLabel. Deleting it still resets the comments that
        // point to it to 0, the "no label" value, and leaves them clipped.
        db.deleteClipLabel(7);
        QCOMPARE(db.getComment(1, 2)->labelId, 0);
        QVERIFY(db.getComment(1, 2)->isClipped);

        // The topic is deleted from outside the store, yet its comment rows remain.
        rawColumn(_path, QStringLiteral("DELETE FROM topics WHERE id = 1"));
        QCOMPARE(db.getCommentsForTopic(1).size(), 1);
        QVERIFY(db.getClippedComments().isEmpty()); // no topic row, not listed
    }

    void historyHoldsTheFiftyNewest()
    {
        AppDatabase db(_path);
        const QDateTime base = QDateTime::fromSecsSinceEpoch(1700000000);
        QList<TopicsCompanion> topics;
        for (int i = 1; i <= 52; ++i)
            topics.append({.id = i, .title = QStringLiteral("t%1").arg(i), .lastViewedAt = base.addSecs(i)});
        topics.last().lastViewedAt = std::nullopt; // 52 is stored but not viewed
        db.upsertTopics(topics);
        const auto history = db.getHistory();
        // 51 topics have a view time, and the history keeps 50 of them, newest first: topic 52 has
        // no view time and is left out.
        QCOMPARE(history.size(), 50);
        QCOMPARE(history.first().id, 51);
        QCOMPARE(history.last().id, 2); // 1, the 51st newest, dropped out
        // Dropping out of the history does not delete the topic row.
        QVERIFY(db.getTopic(1));
    }

    void recordsHaveAReadableForm()
    {
        const TopicEntry t{.id = 3, .title = QStringLiteral("題"), .postedAt = std::nullopt};
        // Absent optionals print as null, and commentCount prints its default of 0.
        QCOMPARE(t.toString(), QStringLiteral("TopicEntry(id: 3, title: 題, commentCount: 0, postedAt: null, "
                                              "thumbnail: null, lastViewedAt: null, fetchedAt: null)"));
        const CommentEntry c{.anchors = {1, 2}};
        // Lists print in the same compact form the columns use.
        QVERIFY(c.toString().contains(QStringLiteral("anchors: [1,2]")));
        const ClipLabel l{.id = 2, .name = QStringLiteral("x")};
        QVERIFY(l.toString().startsWith(QStringLiteral("ClipLabel(id: 2, name: x")));
    }

    void instancesUseTheirOwnConnections()
    {
        // Held by shared_ptr because setShared takes shared ownership.
        auto a = std::make_shared<AppDatabase>(_path);
        AppDatabase b(_path);
        a->addClipLabel(QStringLiteral("a"));
        // b reads a's write through the file, since each instance has its own connection.
        QCOMPARE(b.getClipLabels().size(), 1);
        AppDatabase::setShared(a);
        QCOMPARE(&AppDatabase::shared(), a.get());
        // Resetting the shared instance keeps later tests from seeing this one.
        AppDatabase::setShared(nullptr);
        // The prefix depends on the environment, so only the tail of the default path is checked.
        QVERIFY(AppDatabase::defaultFilePath().endsWith(QStringLiteral("/lumie/app_db.sqlite")));
    }
};

// Runs every private slot of the object with the given arguments. QTest's result is nonzero when
// any test failed.
int runRowTests(int argc, char **argv)
{
    TestDatabaseRows test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_databaserows.moc"
