// The SQLite store: schema, migrations from older files, converters, the
// upserts that keep the user's clips, and failures that must not lose data.
#include "core/errors.h"
#include "storage/appdatabase.h"
#include "storage/dbconverters.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlError>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A second, independent connection to the same file: builds old files by hand
// and looks at what the store wrote, without going through it.
class RawFile {
public:
    explicit RawFile(const QString &path) : _name(QStringLiteral("raw-%1").arg(++_counter))
    {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _name);
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot open %s", qPrintable(path));
    }
    ~RawFile()
    {
        QSqlDatabase::database(_name, false).close();
        QSqlDatabase::removeDatabase(_name);
    }
    void exec(const QString &sql) const
    {
        QSqlQuery q(QSqlDatabase::database(_name, false));
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }
    QVariantList column(const QString &sql) const
    {
        QSqlQuery q(QSqlDatabase::database(_name, false));
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        QVariantList out;
        while (q.next())
            out << q.value(0);
        return out;
    }
    QVariant scalar(const QString &sql) const
    {
        const auto c = column(sql);
        return c.isEmpty() ? QVariant() : c.first();
    }
    QStringList columns(const QString &table) const
    {
        QStringList out;
        for (const auto &v : column(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table)))
            out << v.toString();
        return out;
    }
    QStringList tables() const
    {
        QStringList out;
        for (const auto &v : column(QStringLiteral(
                 "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")))
            out << v.toString();
        return out;
    }
    // Every table's definition and rows as text, to compare a file before and after.
    QString dump() const
    {
        QString out;
        for (const auto &v : column(QStringLiteral("SELECT sql FROM sqlite_master ORDER BY name")))
            out += v.toString() + QLatin1Char('\n');
        for (const QString &table : tables()) {
            QSqlQuery q(QSqlDatabase::database(_name, false));
            q.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1, 2").arg(table));
            out += table + QLatin1Char('\n');
            while (q.next()) {
                for (int i = 0; i < q.record().count(); ++i)
                    out += q.value(i).toString() + QLatin1Char('|');
                out += QLatin1Char('\n');
            }
        }
        return out;
    }

private:
    QString _name;
    static inline int _counter = 0;
};

// The tables as the earliest files had them: no original_image_url, no annotation tables.
const char *const version1Tables[] = {
    "CREATE TABLE topics (id INTEGER NOT NULL PRIMARY KEY, title TEXT NOT NULL, comment_count INTEGER NOT NULL "
    "DEFAULT 0, posted_at TEXT NULL, thumbnail TEXT NULL, last_viewed_at INTEGER NULL, fetched_at INTEGER NULL)",
    "CREATE TABLE comments (topic_id INTEGER NOT NULL, number INTEGER NOT NULL, body TEXT NOT NULL, name TEXT NULL, "
    "posted_at TEXT NULL, plus INTEGER NOT NULL DEFAULT 0, minus INTEGER NOT NULL DEFAULT 0, image_url TEXT NULL, "
    "anchors TEXT NOT NULL DEFAULT '[]', reverse_anchors TEXT NOT NULL DEFAULT '[]', is_clipped INTEGER NOT NULL "
    "DEFAULT 0 CHECK (is_clipped IN (0, 1)), clipped_at INTEGER NULL, clip_memo TEXT NULL, label_id INTEGER NOT "
    "NULL DEFAULT 0, PRIMARY KEY (topic_id, number))",
    "CREATE TABLE clip_labels (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, created_at "
    "INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))",
};

const QStringList commentColumns = {"topic_id", "number", "body", "name", "posted_at", "plus", "minus",
                                    "image_url", "original_image_url", "anchors", "reverse_anchors",
                                    "is_clipped", "clipped_at", "clip_memo", "label_id"};
const QStringList annotationTables = {"annotation_items", "annotation_projects", "annotation_topics"};

CommentsCompanion pageRow(qint64 topic, int no, const QString &body, int plus, std::optional<QString> image)
{
    return CommentsCompanion{.topicId = topic,
                             .number = no,
                             .body = body,
                             .name = QStringLiteral("匿名"),
                             .postedAt = QStringLiteral("2025/01/31 21:05"),
                             .plus = plus,
                             .minus = 1,
                             .imageUrl = Value<QString>::fromOptional(image),
                             .originalImageUrl = Value<QString>::fromOptional(image),
                             .anchors = QList<int>{1},
                             .reverseAnchors = QList<int>{}};
}

} // namespace

class TestDatabase : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _path;

private slots:
    void init()
    {
        QVERIFY(_dir.isValid());
        _path = _dir.filePath(QStringLiteral("db-%1.sqlite").arg(QTest::currentTestFunction()) + QString::fromLatin1(QTest::currentDataTag() ? QTest::currentDataTag() : ""));
        QFile::remove(_path);
    }

    void createsEveryTableOnANewFile_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("constraints");
        QTest::newRow("topics") << "topics"
                                << QStringList{"id", "title", "comment_count", "posted_at", "thumbnail",
                                               "last_viewed_at", "fetched_at"}
                                << QStringList{};
        QTest::newRow("comments") << "comments" << commentColumns
                                  << QStringList{"REFERENCES topics (id)", "CHECK (\"is_clipped\" IN (0, 1))",
                                                 "\"anchors\" TEXT NOT NULL DEFAULT '[]'"};
        QTest::newRow("clip_labels") << "clip_labels" << QStringList{"id", "name", "created_at"}
                                     << QStringList{"PRIMARY KEY AUTOINCREMENT",
                                                    "DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))"};
        QTest::newRow("annotation_projects")
            << "annotation_projects" << QStringList{"id", "name", "created_at"}
            << QStringList{"\"name\" TEXT NOT NULL CHECK (length(trim(name)) > 0)"};
        QTest::newRow("annotation_topics")
            << "annotation_topics"
            << QStringList{"project_id", "topic_id", "title", "total_comments", "added_at", "is_active"}
            << QStringList{"NOT NULL CHECK (total_comments >= 0)", "DEFAULT 1 CHECK (\"is_active\" IN (0, 1))",
                           "REFERENCES annotation_projects (id)"};
        QTest::newRow("annotation_items")
            << "annotation_items"
            << QStringList{"project_id", "topic_id", "comment_no", "topic_title_snapshot", "body_snapshot",
                           "name_snapshot", "posted_at_snapshot", "plus_snapshot", "minus_snapshot",
                           "anchors_snapshot", "label", "imported_at", "annotated_at"}
            << QStringList{"NOT NULL CHECK (comment_no > 0)",
                           "\"label\" TEXT CHECK (label IS NULL OR label IN ('experience', 'not_experience', 'skipped'))"};
    }
    void createsEveryTableOnANewFile()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, constraints);
        {
            AppDatabase db(_path);
            QVERIFY(!QFile::exists(_path)); // opened lazily
            QVERIFY(db.getHistory().isEmpty());
        }
        RawFile raw(_path);
        QCOMPARE(raw.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 3);
        QCOMPARE(raw.columns(table), columns);
        const QString sql = raw.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(table)).toString();
        for (const QString &c : constraints)
            QVERIFY2(sql.contains(c), qPrintable(sql));
    }

    // An old file is brought up to version 3 without losing a row.
    void migratesOlderFiles_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("hasOriginalImageUrl");
        QTest::addColumn<bool>("hasAnnotationTables");
        QTest::addColumn<bool>("expectOriginalImageUrl");
        QTest::addColumn<bool>("expectAnnotationTables");
        QTest::newRow("version 1") << 1 << false << false << true << true;
        QTest::newRow("version 2") << 2 << true << false << true << true;
        QTest::newRow("version 3") << 3 << true << true << true << true;
        QTest::newRow("newer version 5 keeps its tables") << 5 << true << false << true << false;
    }
    void migratesOlderFiles()
    {
        QFETCH(int, version);
        QFETCH(bool, hasOriginalImageUrl);
        QFETCH(bool, hasAnnotationTables);
        QFETCH(bool, expectOriginalImageUrl);
        QFETCH(bool, expectAnnotationTables);
        QString schemaBefore;
        {
            RawFile raw(_path);
            for (const char *sql : version1Tables)
                raw.exec(QString::fromLatin1(sql));
            if (hasOriginalImageUrl)
                raw.exec(QStringLiteral("ALTER TABLE comments ADD COLUMN original_image_url TEXT NULL"));
            if (hasAnnotationTables) {
                raw.exec(QStringLiteral("CREATE TABLE annotation_projects (id INTEGER PRIMARY KEY, name TEXT)"));
                raw.exec(QStringLiteral("CREATE TABLE annotation_topics (project_id INTEGER)"));
                raw.exec(QStringLiteral("CREATE TABLE annotation_items (project_id INTEGER)"));
            }
            raw.exec(QStringLiteral("INSERT INTO topics (id, title, last_viewed_at) VALUES (7, 'old topic', 1700000000)"));
            raw.exec(QStringLiteral("INSERT INTO comments (topic_id, number, body, anchors, is_clipped, clip_memo, label_id) "
                                    "VALUES (7, 3, 'kept', '[1,2]', 1, 'memo', 4)"));
            raw.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
            schemaBefore = raw.dump();
        }
        AppDatabase db(_path);
        const auto comments = db.getCommentsForTopic(7);
        QCOMPARE(comments.size(), 1);
        QCOMPARE(comments[0].body, QStringLiteral("kept"));
        QCOMPARE(comments[0].anchors, (QList<int>{1, 2}));
        QVERIFY(comments[0].isClipped);
        QCOMPARE(comments[0].clipMemo, QStringLiteral("memo"));
        QCOMPARE(comments[0].labelId, 4);
        QCOMPARE(comments[0].originalImageUrl, std::nullopt);
        QCOMPARE(db.getHistory().size(), 1);

        RawFile raw(_path);
        QCOMPARE(raw.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 3);
        QCOMPARE(raw.columns(QStringLiteral("comments")).contains(QStringLiteral("original_image_url")), expectOriginalImageUrl);
        for (const QString &t : annotationTables)
            QCOMPARE(raw.tables().contains(t), expectAnnotationTables);
        if (version == 1) // an added column goes last; rows are read by name
            QCOMPARE(raw.columns(QStringLiteral("comments")),
                     commentColumns.mid(0, 8) + commentColumns.mid(9) + QStringList{"original_image_url"});
        if (version >= 3)
            QCOMPARE(raw.dump(), schemaBefore);
        db.upsertComments({pageRow(7, 4, QStringLiteral("new"), 0, QStringLiteral("i.jpg"))});
        QCOMPARE(db.getComment(7, 4)->originalImageUrl, QStringLiteral("i.jpg"));
    }

    // The migration is all or nothing: a failed step leaves the version, so it runs again next time.
    void failedMigrationLeavesTheFileAsItWas()
    {
        {
            RawFile raw(_path);
            raw.exec(QString::fromLatin1(version1Tables[0])); // no comments table: adding the column fails
            raw.exec(QStringLiteral("PRAGMA user_version = 1"));
        }
        AppDatabase db(_path);
        QVERIFY_THROWS_EXCEPTION(GeneralError, db.getHistory());
        {
            RawFile raw(_path);
            QCOMPARE(raw.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 1);
            QCOMPARE(raw.tables(), QStringList{"topics"});
            raw.exec(QString::fromLatin1(version1Tables[1])); // the user repairs the file
        }
        QVERIFY(db.getHistory().isEmpty()); // the same instance tries again
        RawFile raw(_path);
        QCOMPARE(raw.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 3);
    }

    void failsClearlyOnAFileThatIsNotADatabase()
    {
        const QByteArray junk = "these are my notes, not a database\n" + QByteArray(4096, 'x');
        {
            QFile f(_path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(junk);
        }
        AppDatabase db(_path);
        try {
            db.getHistory();
            QFAIL("no error");
        } catch (const GeneralError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("not a database")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(_path), qPrintable(e.message()));
        }
        QVERIFY_THROWS_EXCEPTION(GeneralError, db.upsertTopics({TopicsCompanion{.id = 1, .title = QStringLiteral("t")}}));
        QFile f(_path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), junk); // nothing was written over it
    }

    void failsClearlyWhereNoFileCanBeWritten()
    {
        const QString blocker = _dir.filePath(QStringLiteral("plain-file"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        AppDatabase db(blocker + QStringLiteral("/sub/app_db.sqlite"));
        try {
            db.getClipLabels();
            QFAIL("no error");
        } catch (const GeneralError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("plain-file")), qPrintable(e.message()));
        }
    }

    void intListConverter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QList<int>>("numbers");
        QTest::newRow("empty") << "[]" << true << QList<int>{};
        QTest::newRow("two") << "[3,7]" << true << QList<int>{3, 7};
        QTest::newRow("spaces and negative") << " [ 12 , -5 ]\n" << true << QList<int>{12, -5};
        QTest::newRow("int range") << "[2147483647,-2147483648]" << true << QList<int>{2147483647, -2147483647 - 1};
        QTest::newRow("fraction") << "[1.5]" << false << QList<int>{};
        QTest::newRow("exponent") << "[1e2]" << false << QList<int>{};
        QTest::newRow("text element") << "[\"1\"]" << false << QList<int>{};
        QTest::newRow("leading zero") << "[01]" << false << QList<int>{};
        QTest::newRow("trailing comma") << "[1,]" << false << QList<int>{};
        QTest::newRow("object") << "{}" << false << QList<int>{};
        QTest::newRow("empty text") << "" << false << QList<int>{};
        QTest::newRow("trailing junk") << "[1]x" << false << QList<int>{};
        QTest::newRow("too large") << "[2147483648]" << false << QList<int>{};
    }
    void intListConverter()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QList<int>, numbers);
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(FormatError, IntListConverter::fromSql(text));
            return;
        }
        QCOMPARE(IntListConverter::fromSql(text), numbers);
        QCOMPARE(IntListConverter::fromSql(IntListConverter::toSql(numbers)), numbers);
    }

    void storesListsAndTimesInTheirColumnEncodings()
    {
        const QDateTime fetched(QDate(2025, 1, 31), QTime(10, 0, 0, 900));
        {
            AppDatabase db(_path);
            db.upsertTopics({TopicsCompanion{.id = 1, .title = QStringLiteral("t"), .fetchedAt = fetched}});
            db.upsertComments({pageRow(1, 1, QStringLiteral("a"), 0, std::nullopt),
                               CommentsCompanion{.topicId = 1, .number = 2, .body = QStringLiteral("b"),
                                                 .anchors = QList<int>{12, 15}},
                               // An empty text is a text, not NULL (body may not be NULL).
                               CommentsCompanion{.topicId = 1, .number = 3, .body = QString(), .clipMemo = QString()}});
            QCOMPARE(db.getComment(1, 3)->clipMemo, QString(QLatin1String("")));
            QCOMPARE(db.getTopic(1)->fetchedAt, fetched.addMSecs(-900));
            QCOMPARE(db.getCommentsForTopic(1)[1].reverseAnchors, QList<int>{}); // the column default
        }
        RawFile raw(_path);
        QCOMPARE(raw.scalar(QStringLiteral("SELECT fetched_at FROM topics")).toLongLong(),
                 fetched.toSecsSinceEpoch());
        QCOMPARE(raw.column(QStringLiteral("SELECT anchors || reverse_anchors FROM comments ORDER BY number")),
                 (QVariantList{QStringLiteral("[1][]"), QStringLiteral("[12,15][]"), QStringLiteral("[][]")}));
        QCOMPARE(raw.scalar(QStringLiteral("SELECT typeof(body) || typeof(clip_memo) FROM comments WHERE number = 3")),
                 QVariant(QStringLiteral("texttext")));
    }

    void labelGetsItsCreationTimeFromTheDatabase()
    {
        AppDatabase db(_path);
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const qint64 first = db.addClipLabel(QStringLiteral("a"));
        const qint64 second = db.addClipLabel(QStringLiteral("a"));
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        QCOMPARE(first, 1); // 0 stays free for "no label"
        QCOMPARE(second, 2);
        const auto labels = db.getClipLabels();
        QCOMPARE(labels.size(), 2);
        QVERIFY(labels[0].createdAt.toSecsSinceEpoch() >= before && labels[0].createdAt.toSecsSinceEpoch() <= after);
        QCOMPARE(labels[0].createdAt.time().msec(), 0);
    }

    void refetchedTopicKeepsItsPlaceInTheHistory()
    {
        AppDatabase db(_path);
        db.upsertTopics({TopicsCompanion{.id = 5, .title = QStringLiteral("old"), .thumbnail = QStringLiteral("t.png")}});
        db.markTopicAsViewed(5, 10, QStringLiteral("2025/01/01 10:00"), QStringLiteral("old"));
        const auto viewed = db.getTopic(5)->lastViewedAt;
        QVERIFY(viewed);
        db.upsertTopics({TopicsCompanion{.id = 5, .title = QStringLiteral("new"), .commentCount = 20}});
        auto t = *db.getTopic(5);
        QCOMPARE(t.title, QStringLiteral("new"));
        QCOMPARE(t.commentCount, 20);
        QCOMPARE(t.lastViewedAt, viewed);
        QCOMPARE(t.thumbnail, QStringLiteral("t.png")); // not given: kept
        QCOMPARE(t.postedAt, QStringLiteral("2025/01/01 10:00"));
        QVERIFY(t.fetchedAt); // an update always stamps the fetch time
        db.upsertTopics({TopicsCompanion{.id = 5, .title = QStringLiteral("new"), .thumbnail = std::nullopt}});
        QCOMPARE(db.getTopic(5)->thumbnail, std::nullopt); // given null: written
        QCOMPARE(db.getHistory().size(), 1);
    }

    void refetchedCommentKeepsClipMemoLabelNameAndTime()
    {
        AppDatabase db(_path);
        const QDateTime clipped = QDateTime::fromSecsSinceEpoch(1700000000);
        db.upsertComments({pageRow(1, 4, QStringLiteral("body"), 3, QStringLiteral("a.jpg"))});
        db.updateComments({CommentsCompanion{.topicId = 1, .number = 4, .isClipped = true, .clippedAt = clipped,
                                             .clipMemo = QStringLiteral("memo"), .labelId = 3}});
        auto again = pageRow(1, 4, QStringLiteral("edited"), 9, std::nullopt);
        again.name = QStringLiteral("other name");
        again.postedAt = QStringLiteral("2026/01/01 00:00");
        again.anchors = QList<int>{2, 3};
        again.reverseAnchors = QList<int>{8};
        db.upsertComments({again});
        const auto c = *db.getComment(1, 4);
        QVERIFY(c.isClipped);
        QCOMPARE(c.clippedAt, clipped);
        QCOMPARE(c.clipMemo, QStringLiteral("memo"));
        QCOMPARE(c.labelId, 3);
        QCOMPARE(c.name, QStringLiteral("匿名"));
        QCOMPARE(c.postedAt, QStringLiteral("2025/01/31 21:05"));
        QCOMPARE(c.body, QStringLiteral("edited"));
        QCOMPARE(c.plus, 9);
        QCOMPARE(c.anchors, (QList<int>{2, 3}));
        QCOMPARE(c.reverseAnchors, QList<int>{8});
        QCOMPARE(c.imageUrl, std::nullopt); // the page lost its image
        QCOMPARE(c.originalImageUrl, std::nullopt);

        // A change that does not give the image columns keeps them.
        db.upsertComments({pageRow(1, 5, QStringLiteral("x"), 0, QStringLiteral("b.jpg"))});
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

        auto broken = pageRow(1, 3, QStringLiteral("three"), 3, std::nullopt);
        broken.body = std::nullopt; // NOT NULL: the third row fails
        QVERIFY_THROWS_EXCEPTION(GeneralError, db.upsertComments({pageRow(1, 1, QStringLiteral("changed"), 50, std::nullopt),
                                                                  pageRow(1, 2, QStringLiteral("two"), 2, std::nullopt),
                                                                  broken}));
        QCOMPARE(db.getCommentsForTopic(1), commentsBefore);

        QVERIFY_THROWS_EXCEPTION(GeneralError, db.upsertTopics({TopicsCompanion{.id = 1, .title = QStringLiteral("changed")},
                                                               TopicsCompanion{.id = 2, .title = std::nullopt}}));
        QCOMPARE(db.getTopic(1), topicsBefore);
        QCOMPARE(db.getTopic(2), std::nullopt);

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
        db.deleteUnclippedComments(1);
        const auto left = db.getCommentsForTopic(1);
        QCOMPARE(left.size(), 1); // the clip survives with its memo and label
        QCOMPARE(left[0].number, 2);
        QCOMPARE(left[0].clipMemo, QStringLiteral("m"));
        QCOMPARE(left[0].labelId, 7);
        QVERIFY(db.hasCommentsForTopic(1));
        QVERIFY(db.getTopic(1));

        db.deleteClipLabel(7);
        QCOMPARE(db.getComment(1, 2)->labelId, 0);
        QVERIFY(db.getComment(1, 2)->isClipped);

        RawFile(_path).exec(QStringLiteral("DELETE FROM topics WHERE id = 1"));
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
        QCOMPARE(history.size(), 50);
        QCOMPARE(history.first().id, 51);
        QCOMPARE(history.last().id, 2); // 1, the 51st newest, dropped out
        QVERIFY(db.getTopic(1));
    }

    void recordsHaveAReadableForm()
    {
        const TopicEntry t{.id = 3, .title = QStringLiteral("題"), .postedAt = std::nullopt};
        QCOMPARE(t.toString(), QStringLiteral("TopicEntry(id: 3, title: 題, commentCount: 0, postedAt: null, "
                                              "thumbnail: null, lastViewedAt: null, fetchedAt: null)"));
        const CommentEntry c{.anchors = {1, 2}};
        QVERIFY(c.toString().contains(QStringLiteral("anchors: [1,2]")));
        const ClipLabel l{.id = 2, .name = QStringLiteral("x")};
        QVERIFY(l.toString().startsWith(QStringLiteral("ClipLabel(id: 2, name: x")));
    }

    void instancesUseTheirOwnConnections()
    {
        auto a = std::make_shared<AppDatabase>(_path);
        AppDatabase b(_path);
        a->addClipLabel(QStringLiteral("a"));
        QCOMPARE(b.getClipLabels().size(), 1);
        AppDatabase::setShared(a);
        QCOMPARE(&AppDatabase::shared(), a.get());
        AppDatabase::setShared(nullptr);
        QVERIFY(AppDatabase::defaultFilePath().endsWith(QStringLiteral("/lumie/app_db.sqlite")));
    }
};

int runStorageApiTests(int argc, char **argv); // test_databaseapi.cpp

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumie"));
    TestDatabase test;
    const int store = QTest::qExec(&test, argc, argv);
    const int functions = runStorageApiTests(argc, argv);
    return store || functions ? 1 : 0;
}

#include "test_database.moc"
