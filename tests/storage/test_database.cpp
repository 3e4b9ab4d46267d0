// The SQLite store's file: schema, migrations from older files, and files
// that are not databases or cannot be written.
#include "core/errors.h"
#include "storage/appdatabase.h"
#include "storage/dbconverters.h"
#include "pagerow.h"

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
    // Each instance registers its own Qt connection, named "raw-1", "raw-2" and so on from the
    // shared counter, so two RawFile objects open at once, or one opened beside the store's own
    // connection, never replace each other in Qt's registry. If the file cannot be opened, qFatal
    // stops the whole test process instead of letting a test run on without a database.
    explicit RawFile(const QString &path) : _name(QStringLiteral("raw-%1").arg(++_counter))
    {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _name);
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot open %s", qPrintable(path));
    }
    // The temporary handle from database(_name, false) is destroyed at the end of the close
    // statement, so no handle to the connection is alive when removeDatabase runs. The false
    // argument keeps the lookup from reopening the connection.
    ~RawFile()
    {
        QSqlDatabase::database(_name, false).close();
        QSqlDatabase::removeDatabase(_name);
    }
    // Any failing statement aborts the run and prints both the SQL and the driver's error, so a
    // file that was built wrongly never reaches the assertions.
    void exec(const QString &sql) const
    {
        QSqlQuery q(QSqlDatabase::database(_name, false));
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }
    // Keeps only the first value of each result row, in the order the query returns them. A query
    // with no rows gives an empty list; a failing query aborts the run, as in exec.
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
    // Lists user tables alphabetically and leaves out SQLite's internal sqlite_ tables, such as
    // the sequence table that AUTOINCREMENT creates.
    QStringList tables() const
    {
        QStringList out;
        for (const auto &v : column(QStringLiteral(
                 "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")))
            out << v.toString();
        return out;
    }
    // Every table's definition and rows as text, to compare a file before and
    // after (indexes are derived and may be added).
    QString dump() const
    {
        // The CREATE statements come first, ordered by table name, and then each user table's
        // rows. Ordering by the first two columns makes the text independent of the order in which
        // rows are stored, so two dumps of the same content compare equal.
        QString out;
        for (const auto &v : column(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY name")))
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
    // The connection name, which stays unique for the life of the process.
    QString _name;
    // Shared by every RawFile and never reset, so a name is never reused during a run.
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

// The column order a new file gets. original_image_url sits at index 8, which the version-1 check
// removes and appends at the end.
const QStringList commentColumns = {"topic_id", "number", "body", "name", "posted_at", "plus", "minus",
                                    "image_url", "original_image_url", "anchors", "reverse_anchors",
                                    "is_clipped", "clipped_at", "clip_memo", "label_id"};
// Given in alphabetical order, which is the order tables() returns.
const QStringList annotationTables = {"annotation_items", "annotation_projects", "annotation_topics"};

} // namespace

// Each test function, and each data row, gets its own database file inside one temporary
// directory.
class TestDatabase : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // The file path for the current test or row, set anew by init.
    QString _path;

private slots:
    // Runs before every test function and every data row. The data tag is appended after the whole
    // path, for example ".../db-migratesOlderFiles.sqliteversion 1", so each row gets a separate
    // file. Removing any leftover file means each row starts with no file at all.
    void init()
    {
        QVERIFY(_dir.isValid());
        _path = _dir.filePath(QStringLiteral("db-%1.sqlite").arg(QTest::currentTestFunction()) + QString::fromLatin1(QTest::currentDataTag() ? QTest::currentDataTag() : ""));
        QFile::remove(_path);
    }

    // Each row holds a table name, its expected column names in order, and text fragments that
    // must appear in the stored CREATE statement.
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
    // The AppDatabase lives only in the inner block, so its connection is gone before RawFile
    // opens the file.
    void createsEveryTableOnANewFile()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, constraints);
        {
            AppDatabase db(_path);
            QVERIFY(!QFile::exists(_path)); // opened lazily
            // The first read is what creates the file, with the whole schema at once, and a new
            // file has no history.
            QVERIFY(db.getHistory().isEmpty());
        }
        RawFile raw(_path);
        QCOMPARE(raw.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 3);
        QCOMPARE(raw.columns(table), columns);
        // The constraints are checked as substrings of the stored SQL text, so they depend on the
        // exact spelling and quoting of the CREATE statement.
        const QString sql = raw.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(table)).toString();
        for (const QString &c : constraints)
            QVERIFY2(sql.contains(c), qPrintable(sql));
    }

    // An old file is brought up to version 3 without losing a row.
    void migratesOlderFiles_data()
    {
        // version is the user_version written into the file. The has* columns say what the
        // hand-built file already contains, and the expect* columns say what must exist after the
        // store opens it.
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("hasOriginalImageUrl");
        QTest::addColumn<bool>("hasAnnotationTables");
        QTest::addColumn<bool>("expectOriginalImageUrl");
        QTest::addColumn<bool>("expectAnnotationTables");
        QTest::newRow("version 1") << 1 << false << false << true << true;
        QTest::newRow("version 2") << 2 << true << false << true << true;
        QTest::newRow("version 3") << 3 << true << true << true << true;
        // Even here the file reads user_version 3 afterwards. No annotation tables are created,
        // and the existing columns stay.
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
            // The raw connection is closed at the end of this block, before AppDatabase opens the
            // file.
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
            // last_viewed_at is set so that the topic counts as history, which the test later
            // checks as one entry.
            raw.exec(QStringLiteral("INSERT INTO topics (id, title, last_viewed_at) VALUES (7, 'old topic', 1700000000)"));
            // Each clip-related column gets a value other than its default, so any copy or rebuild
            // of the table that drops one of them shows up.
            raw.exec(QStringLiteral("INSERT INTO comments (topic_id, number, body, anchors, is_clipped, clip_memo, label_id) "
                                    "VALUES (7, 3, 'kept', '[1,2]', 1, 'memo', 4)"));
            // The version is written last, after the tables it describes exist.
            raw.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
            schemaBefore = raw.dump();
        }
        AppDatabase db(_path);
        const auto comments = db.getCommentsForTopic(7);
        QCOMPARE(comments.size(), 1);
        QCOMPARE(comments[0].body, QStringLiteral("kept"));
        QCOMPARE(comments[0].anchors, (QList<qint64>{1, 2}));
        QVERIFY(comments[0].isClipped);
        QCOMPARE(comments[0].clipMemo, QStringLiteral("memo"));
        QCOMPARE(comments[0].labelId, 4);
        // The migrated row never had the column, so it reads back as no value.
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
        // For files already at version 3, table definitions and rows must be unchanged. dump reads
        // only tables, so indexes added to the file do not affect the comparison.
        if (version >= 3)
            QCOMPARE(raw.dump(), schemaBefore);
        // Every file gets the partial indexes of clipped and labelled rows, which
        // the clip list and a label's deletion read instead of every comment.
        for (const char *index : {"comments_clips", "comments_labelled"})
            QVERIFY2(raw.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = '%1'")
                                    .arg(QLatin1String(index))).toInt() == 1, index);
        // Writing and reading back a new row proves that the migrated original_image_url column is
        // actually used.
        db.upsertComments({pageRow(7, 4, QStringLiteral("new"), 0, QStringLiteral("i.jpg"))});
        QCOMPARE(db.getComment(7, 4)->originalImageUrl, QStringLiteral("i.jpg"));
    }

    // The migration is all or nothing: a failed step leaves the version, so it runs again next time.
    void failedMigrationLeavesTheFileAsItWas()
    {
        {
            // A file marked version 1 with only the topics table, so the migration fails partway
            // through.
            RawFile raw(_path);
            raw.exec(QString::fromLatin1(version1Tables[0])); // no comments table: adding the column fails
            raw.exec(QStringLiteral("PRAGMA user_version = 1"));
        }
        AppDatabase db(_path);
        // The migration failure surfaces as a GeneralError from the first call that needs the
        // file.
        QVERIFY_THROWS_EXCEPTION(GeneralError, db.getHistory());
        {
            RawFile raw(_path);
            // The version is still 1 and only topics exists, so none of the migration's steps were
            // kept.
            QCOMPARE(raw.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 1);
            QCOMPARE(raw.tables(), QStringList{"topics"});
            raw.exec(QString::fromLatin1(version1Tables[1])); // the user repairs the file
        }
        // The same instance migrates again on its next call, instead of remembering the earlier
        // failure.
        QVERIFY(db.getHistory().isEmpty()); // the same instance tries again
        RawFile raw(_path);
        QCOMPARE(raw.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 3);
    }

    // A text file that is not a database must produce an error naming both the cause and the path,
    // and must never be overwritten.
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
        // A write fails in the same way as a read, without touching the file.
        QVERIFY_THROWS_EXCEPTION(GeneralError, db.upsertTopics({TopicsCompanion{.id = 1, .title = QStringLiteral("t")}}));
        QFile f(_path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), junk); // nothing was written over it
    }

    // An ordinary file is used as a directory component, so no directory can be created beneath
    // it. The error must name that file.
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

};

// Each runner returns the number of failed tests in its own suite.
int runRowTests(int argc, char **argv);        // test_databaserows.cpp
int runStorageApiTests(int argc, char **argv); // test_databaseapi.cpp

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumie"));
    // The shared handle is made first, before Qt's own registry of
    // connections, as in the application; see the end of main.
    QTemporaryDir dataHome;
    // The data home is set before the shared handle is first made, so its file goes under this
    // temporary directory and not the user's real data directory.
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    AppDatabase::shared();

    TestDatabase test;
    // The three suites run one after another in the same process, and each returns its failure
    // count.
    const int file = QTest::qExec(&test, argc, argv);
    const int rows = runRowTests(argc, argv);
    const int functions = runStorageApiTests(argc, argv);

    // The process must also end cleanly with the shared database still open
    // at the standard location (a crash at exit fails the test run).
    AppDatabase::setShared(nullptr);
    // After being cleared, shared() gives a handle at the standard location again. The query
    // forces the file to be created there, which the next check looks for.
    AppDatabase::shared().getClipLabels();
    if (!QFile::exists(dataHome.filePath(QStringLiteral("lumie/app_db.sqlite"))))
        return 1;
    // The exit code is nonzero if any suite failed or the standard file is missing.
    return file || rows || functions ? 1 : 0;
}

#include "test_database.moc"
