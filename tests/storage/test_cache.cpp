// The file cache on a temporary directory; reset() stands in for a restart.
#include "storage/cacheservice.h"

#include "core/json.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A file that cannot be opened reads as the marker text rather than as empty bytes, so a deleted
// file never compares equal to the expected empty content of the "empty file" row.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// QVERIFY returns only from this helper when the open fails; the test is marked failed, but the
// calling slot carries on with its next steps.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Lists files only, hidden ones included, relative to root and sorted, so two listings compare
// equal whatever order the iterator visits them in; a directory with no files in it lists as
// empty.
QStringList filesUnder(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(root).relativeFilePath(it.next()));
    out.sort();
    return out;
}
} // namespace

class TestCache : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _root;
    // Nothing here creates the data or lumie levels, so initialize has to create both before the
    // existence check in the first test can pass.
    QString _dir; // the cache directory, two levels below the root

    QString file(const QString &name) const { return _dir + u'/' + name; }
    // Dropping the service's memory while the files stay on disk makes every following call answer
    // from what is actually stored.
    void restart()
    {
        CacheService::reset();
        CacheService::initialize(_dir);
    }

private slots:
    // Each test gets a fresh temporary root, so files written by one test are never seen by
    // another.
    void init()
    {
        _root = std::make_unique<QTemporaryDir>();
        QVERIFY(_root->isValid());
        _dir = _root->filePath(QStringLiteral("data/lumie"));
        restart();
    }
    // Without this reset the next init would call initialize on a service that is still set up;
    // the directory test shows such a second call keeps the old directory.
    void cleanup() { CacheService::reset(); }

    void initializeCreatesTheDirectoryOnce()
    {
        QVERIFY(QDir(_dir).exists());
        QCOMPARE(CacheService::directory(), _dir);
        // While the service is initialized, another directory is ignored.
        CacheService::initialize(_root->filePath(QStringLiteral("elsewhere")));
        QCOMPARE(CacheService::directory(), _dir);
    }

    void defaultDirectoryFollowsXdgDataHome()
    {
        const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        const QByteArray old = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", _root->path().toUtf8());
        const QString dir = CacheService::defaultDirectory();
        // The variable is restored before the comparison, because a failing QCOMPARE returns from
        // the slot and would leave the environment changed for later tests.
        wasSet ? qputenv("XDG_DATA_HOME", old) : qunsetenv("XDG_DATA_HOME");
        QCOMPARE(dir, _root->filePath(QStringLiteral("lumie")));
    }

    // The loads answer an empty array or nullopt, and neither the reads nor clear and deleteDraft
    // on keys never stored may create any file, as the final listing checks.
    void freshInstallationHasNothing()
    {
        QCOMPARE(json::dump(CacheService::loadList(QString(CacheService::topicsNewKey))), json::dump(Json::array()));
        QVERIFY(!CacheService::exists(QString(CacheService::topicsNewKey)));
        QVERIFY(!CacheService::hasDraft(5));
        QCOMPARE(CacheService::loadDraft(5), std::nullopt);
        CacheService::clear(QStringLiteral("never_stored"));
        CacheService::deleteDraft(5);
        QVERIFY(filesUnder(_dir).isEmpty());
    }

    void savedListIsServedFromMemory()
    {
        const Json list = Json::parse(R"([{"id":1,"title":"一"},{"id":2,"title":"二"}])");
        CacheService::saveList(QStringLiteral("topics_new"), list);
        QCOMPARE(readFile(file(QStringLiteral("topics_new.json"))), json::dump(list));
        // The file is overwritten behind the service's back: the load that follows must still give
        // the saved list, and only after the restart is the overwritten "[]" read.
        writeFile(file(QStringLiteral("topics_new.json")), "[]");
        QCOMPARE(json::dump(CacheService::loadList(QStringLiteral("topics_new"))), json::dump(list));
        restart();
        QCOMPARE(json::dump(CacheService::loadList(QStringLiteral("topics_new"))), json::dump(Json::array()));
    }

    void listSurvivesRestart()
    {
        const Json list = Json::parse(R"([{"id":7,"comments":12}])");
        CacheService::saveList(QStringLiteral("topics_popular"), list);
        restart();
        QVERIFY(CacheService::exists(QStringLiteral("topics_popular")));
        QCOMPARE(json::dump(CacheService::loadList(QStringLiteral("topics_popular"))), json::dump(list));
    }

    // Each row is content that is not a JSON array: an object, broken JSON, no bytes at all, and a
    // bare string.
    void unusableFileReadsAsNothingAndStays_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("object instead of array") << QByteArray(R"({"id":1})");
        QTest::newRow("invalid json") << QByteArray("[{\"id\":1,");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("string") << QByteArray("\"abc\"");
    }
    // Such a file loads as an empty array but is neither deleted nor rewritten, and exists still
    // reports it, so exists tells whether a file is present, not whether it is usable.
    void unusableFileReadsAsNothingAndStays()
    {
        QFETCH(QByteArray, content);
        writeFile(file(QStringLiteral("topics_new.json")), content);
        restart();
        QCOMPARE(json::dump(CacheService::loadList(QStringLiteral("topics_new"))), json::dump(Json::array()));
        QCOMPARE(readFile(file(QStringLiteral("topics_new.json"))), content);
        QVERIFY(CacheService::exists(QStringLiteral("topics_new")));
    }

    void draftIsAJsonStringServedFromMemory()
    {
        CacheService::saveDraft(5, QStringLiteral("abc"));
        // A draft is stored as a JSON string in draft_<id>.json, so the text abc is written with
        // its quotes.
        QCOMPARE(readFile(file(QStringLiteral("draft_5.json"))), QByteArray("\"abc\""));
        writeFile(file(QStringLiteral("draft_5.json")), "\"changed on disk\"");
        QCOMPARE(CacheService::loadDraft(5), std::optional<QString>(QStringLiteral("abc")));
        QVERIFY(CacheService::hasDraft(5));
        QVERIFY(!CacheService::hasDraft(6));
    }

    void draftsRoundTripThroughDisk_data()
    {
        QTest::addColumn<QString>("text");
        // A null QString saved as a draft still makes hasDraft true after a restart and loads back
        // as an empty text.
        QTest::newRow("empty still counts") << QString();
        QTest::newRow("japanese and lines") << QStringLiteral(">>12\nそれな 😀");
        // Quotes, a backslash, a tab and a closing script tag must all survive escaping on the way
        // to disk and back.
        QTest::newRow("quotes and escapes") << QStringLiteral("\"q\" \\ \t </script>");
    }
    void draftsRoundTripThroughDisk()
    {
        QFETCH(QString, text);
        CacheService::saveDraft(42, text);
        restart();
        QVERIFY(CacheService::hasDraft(42));
        QCOMPARE(CacheService::loadDraft(42), std::optional<QString>(text));
    }

    void draftFileOfAnotherShapeIsNoDraftText()
    {
        // "[1,2]" is valid JSON but not a string, and the second file is not valid JSON at all;
        // both read as no draft.
        writeFile(file(QStringLiteral("draft_8.json")), "[1,2]");
        writeFile(file(QStringLiteral("draft_9.json")), "\"unterminated");
        restart();
        QCOMPARE(CacheService::loadDraft(8), std::nullopt);
        QCOMPARE(CacheService::loadDraft(9), std::nullopt);
        // The unreadable draft file is left in place.
        QVERIFY(QFile::exists(file(QStringLiteral("draft_9.json"))));
    }

    // The start-up listing answers without the disk, even for a file deleted since.
    void startupListingAnswersExists()
    {
        writeFile(file(QStringLiteral("draft_5.json")), "\"abc\"");
        writeFile(file(QStringLiteral("x.json")), "{}");
        // Only .json files count as keys, so notes.txt never makes "notes" exist.
        writeFile(file(QStringLiteral("notes.txt")), "[]");
        restart();
        // The file is deleted after the start-up listing was taken: hasDraft still answers from
        // that listing, while loadDraft goes to the disk and finds nothing.
        QVERIFY(QFile::remove(file(QStringLiteral("draft_5.json"))));
        QVERIFY(CacheService::hasDraft(5));
        QCOMPARE(CacheService::loadDraft(5), std::nullopt);
        QVERIFY(CacheService::exists(QStringLiteral("x")));
        QVERIFY(!CacheService::exists(QStringLiteral("notes")));
    }

    void fileAppearingLaterIsFound()
    {
        // late.json is written after initialize, so it is missing from the start-up listing;
        // exists and loadList must still find it on disk.
        writeFile(file(QStringLiteral("late.json")), "[1]");
        QVERIFY(CacheService::exists(QStringLiteral("late")));
        QCOMPARE(json::dump(CacheService::loadList(QStringLiteral("late"))), json::dump(Json::array({1})));
    }

    void clearAndDeleteDraftRemoveFiles()
    {
        // commentsKey(3) names the file comments_3.json.
        CacheService::saveList(CacheService::commentsKey(3), Json::array());
        QVERIFY(QFile::exists(file(QStringLiteral("comments_3.json"))));
        CacheService::clear(CacheService::commentsKey(3));
        QVERIFY(!CacheService::exists(QStringLiteral("comments_3")));
        QVERIFY(!QFile::exists(file(QStringLiteral("comments_3.json"))));

        // After the restart this draft is known only from the listing and has never been loaded,
        // yet deleteDraft must still remove its file.
        writeFile(file(QStringLiteral("draft_11.json")), "\"on disk only\"");
        restart();
        CacheService::deleteDraft(11);
        QVERIFY(!QFile::exists(file(QStringLiteral("draft_11.json"))));
        QVERIFY(!CacheService::hasDraft(11));
        QCOMPARE(CacheService::loadDraft(11), std::nullopt);
    }

    // A failed write keeps the memory copy as it was.
    void failedWriteStoresNothing()
    {
        CacheService::saveList(QStringLiteral("k"), Json::array({1}));
        // With the directory gone, the writes below fail; they are expected not to recreate it.
        QVERIFY(QDir(_dir).removeRecursively());
        CacheService::saveList(QStringLiteral("k"), Json::array({2}));
        CacheService::saveList(QStringLiteral("fresh"), Json::array({3}));
        CacheService::saveDraft(1, QStringLiteral("lost"));
        // The failed second save of "k" leaves the earlier list [1] in memory, and the key and
        // draft that were never written are not recorded at all.
        QCOMPARE(json::dump(CacheService::loadList(QStringLiteral("k"))), json::dump(Json::array({1})));
        QVERIFY(!CacheService::exists(QStringLiteral("fresh")));
        QVERIFY(!CacheService::hasDraft(1));
    }

    // Rows with separators, parent steps, an absolute path, an empty key and a leading dot, none
    // of which may become a file.
    void keysCannotLeaveTheDirectory_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("parent") << QStringLiteral("../escape");
        QTest::newRow("subdirectory") << QStringLiteral("a/b");
        QTest::newRow("absolute") << (QStringLiteral("/") + QStringLiteral("tmp/escape"));
        QTest::newRow("dot dot") << QStringLiteral("..");
        QTest::newRow("backslash") << QStringLiteral("..\\escape");
        QTest::newRow("empty") << QString();
        QTest::newRow("dot file") << QStringLiteral(".hidden");
    }
    void keysCannotLeaveTheDirectory()
    {
        QFETCH(QString, key);
        // The whole temporary root is listed rather than the cache directory alone, so a file that
        // escapes to a parent level still shows up as a difference.
        const QStringList before = filesUnder(_root->path());
        CacheService::saveList(key, Json::array({1}));
        QCOMPARE(filesUnder(_root->path()), before);
        QVERIFY(!CacheService::exists(key));
        QCOMPARE(json::dump(CacheService::loadList(key)), json::dump(Json::array()));
        // clear is also called on every rejected key; nothing checks its result, it only has to
        // return.
        CacheService::clear(key);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The name is set before any test runs; the default-directory test expects the lumie folder
    // under XDG_DATA_HOME.
    QCoreApplication::setApplicationName(QStringLiteral("lumie"));
    TestCache test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_cache.moc"
