// Per-topic preferences (reading positions, block lists) kept in their own
// SQLite file behind the preferences store, on real files in a temporary directory.
#include "storage/blockservice.h"
#include "storage/preferences.h"
#include "storage/topicstatestore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// Each test builds its own Preferences from two paths, an INI under config/ and a topic-state
// SQLite file under data/, inside a fresh temporary directory where neither directory exists yet.
class TestTopicState : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _dir;

    QString ini() const { return _dir->filePath(QStringLiteral("config/lumie.ini")); }
    QString state() const { return _dir->filePath(QStringLiteral("data/topic_state.sqlite")); }
    QByteArray iniText() const
    {
        QFile f(ini());
        // An INI that does not exist reads as empty bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeFile(const QString &path, const QByteArray &bytes)
    {
        // The parent directory is made first, because config/ and data/ are absent in a new
        // temporary directory.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("lumie")); }

    void init()
    {
        _dir = std::make_unique<QTemporaryDir>();
        QVERIFY(_dir->isValid());
    }

    void perTopicKeysAreRecognised_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("held");
        // Only the scroll_, scroll_frac_ and blocked_comments_ prefixes followed by a decimal id
        // are held. scroll_012 is refused because it spells id 12 a second way, while local
        // comments and fixed keys stay in the INI.
        QTest::newRow("position") << QStringLiteral("scroll_12") << true;
        QTest::newRow("fraction") << QStringLiteral("scroll_frac_12") << true;
        QTest::newRow("block list") << QStringLiteral("blocked_comments_7") << true;
        QTest::newRow("no id") << QStringLiteral("scroll_") << false;
        QTest::newRow("not a number") << QStringLiteral("scroll_frac_x") << false;
        QTest::newRow("leading zero: another spelling") << QStringLiteral("scroll_012") << false;
        QTest::newRow("local comments stay") << QStringLiteral("local_comments_3") << false;
        QTest::newRow("fixed key") << QStringLiteral("settings_font_size") << false;
    }
    void perTopicKeysAreRecognised()
    {
        QFETCH(QString, key);
        QFETCH(bool, held);
        QCOMPARE(TopicStateStore::holds(key), held);
    }

    void positionsAndBlockListsSurviveRestartOutsideTheIni()
    {
        {
            // The inner scope destroys the store before it is reopened below.
            Preferences prefs(ini(), state());
            QVERIFY(prefs.setInt(PrefKeys::scroll(5), 40));
            QVERIFY(prefs.setReal(PrefKeys::scrollFrac(5), 0.25));
            BlockService::addBlockedComment(5, 17, prefs);
            BlockService::addBlockedComment(5, 4, prefs);
            // A text made from nothing (null, not just empty) is kept too.
            QVERIFY(prefs.setText(PrefKeys::blockedComments(6), QString()));
            QVERIFY(prefs.setReal(PrefKeys::settingsFontSize, 16));
            // Read back before the writer has necessarily committed.
            QCOMPARE(prefs.getInt(PrefKeys::scroll(5)), std::optional<qint64>(40));
            // The value set after the remove must win: the reopened store reads 0.5, not 0.25.
            QVERIFY(prefs.remove(PrefKeys::scrollFrac(5)));
            QVERIFY(prefs.setReal(PrefKeys::scrollFrac(5), 0.5));
        }
        // None of the per-topic keys may have reached the INI.
        QVERIFY(!iniText().contains("scroll_"));
        QVERIFY(!iniText().contains("blocked_"));
        Preferences reopened(ini(), state());
        QCOMPARE(reopened.getInt(PrefKeys::scroll(5)), std::optional<qint64>(40));
        QCOMPARE(reopened.getReal(PrefKeys::scrollFrac(5)), std::optional<double>(0.5));
        // The ids keep their order of addition, 17 then 4.
        QCOMPARE(reopened.getText(PrefKeys::blockedComments(5)), std::optional<QString>(QStringLiteral("[17,4]")));
        QCOMPARE(reopened.getText(PrefKeys::blockedComments(6)), std::optional<QString>(QString()));
        QCOMPARE(reopened.getReal(PrefKeys::settingsFontSize), std::optional<double>(16));
        // Types are kept as in the INI: a real is not an integer.
        QVERIFY(!reopened.getInt(PrefKeys::scrollFrac(5)));
    }

    void olderProfileHandsItsKeysOverOnce()
    {
        // The INI uses typed sections int, real, text and list. It mixes per-topic keys, which the
        // store takes over, with settings_bg_color, window_width and local_comments_5, which stay
        // in the INI.
        writeFile(ini(), "[int]\nscroll_5=40\nsettings_bg_color=4278190080\n"
                         "[real]\nscroll_frac_5=0.5\nwindow_width=1300\n"
                         "[text]\nblocked_comments_5=\"[4,17]\"\nblocked_comments_6=oops\n"
                         "[list]\nlocal_comments_5=[]\n");
        {
            Preferences prefs(ini(), state());
            QCOMPARE(prefs.getInt(PrefKeys::scroll(5)), std::optional<qint64>(40));
            QCOMPARE(prefs.getReal(PrefKeys::scrollFrac(5)), std::optional<double>(0.5));
            // The quoted INI value is read back as the list [4,17].
            QCOMPARE(BlockService::loadBlockedComments(5, prefs), (QSet<qint64>{4, 17}));
            // Carried as it was: still unreadable, still there for the user to see.
            QCOMPARE(prefs.getText(PrefKeys::blockedComments(6)), std::optional<QString>(QStringLiteral("oops")));
            QCOMPARE(prefs.getInt(PrefKeys::settingsBgColor), std::optional<qint64>(4278190080));
            QCOMPARE(prefs.getReal(PrefKeys::windowWidth), std::optional<double>(1300));
            QVERIFY(prefs.getTextList(PrefKeys::localComments(5)));
            // This write goes to the store and is used below to show that a stale INI value does
            // not override it.
            QVERIFY(prefs.setInt(PrefKeys::scroll(5), 60));
        }
        const QByteArray text = iniText();
        QVERIFY(!text.contains("scroll_"));
        QVERIFY(!text.contains("blocked_comments_"));
        QVERIFY(text.contains("settings_bg_color") && text.contains("window_width") && text.contains("local_comments_5"));

        // A key left behind in the INI (an interrupted hand-over) does not
        // undo what the store holds, and is removed at this start.
        QSettings(ini(), QSettings::IniFormat).setValue(QStringLiteral("int/scroll_5"), QStringLiteral("10"));
        Preferences again(ini(), state());
        // 60 from the store wins over the 10 written back into the INI.
        QCOMPARE(again.getInt(PrefKeys::scroll(5)), std::optional<qint64>(60));
        QCOMPARE(again.getReal(PrefKeys::scrollFrac(5)), std::optional<double>(0.5));
        QVERIFY(!iniText().contains("scroll_"));
    }

    void corruptStateFileIsSetAsideAndStartedAfresh_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("sqlite");
        // The length argument keeps the bytes after the embedded NUL.
        QTest::newRow("not a database") << QByteArray("scroll_5=40\n\x00\x01garbage", 20) << false;
        // Content is unused here: a real SQLite file is built, holding a topic_state table with
        // the wrong columns.
        QTest::newRow("a database of another shape") << QByteArray() << true;
    }
    void corruptStateFileIsSetAsideAndStartedAfresh()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, sqlite);
        if (sqlite) {
            QDir().mkpath(QFileInfo(state()).absolutePath());
            {
                // A separate named connection is used. The inner scope drops db before
                // removeDatabase, as Qt requires for a connection to be removed cleanly.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("shape"));
                db.setDatabaseName(state());
                QVERIFY(db.open());
                QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE topic_state (x)")));
            }
            QSqlDatabase::removeDatabase(QStringLiteral("shape"));
        } else {
            writeFile(state(), content);
        }
        QFile original(state());
        QVERIFY(original.open(QIODevice::ReadOnly));
        // The original bytes are kept so the set-aside copy can be compared byte for byte.
        const QByteArray before = original.readAll();
        original.close();
        {
            Preferences prefs(ini(), state());
            // The store starts empty instead of reading the bad file.
            QVERIFY(!prefs.getInt(PrefKeys::scroll(5)));
            QVERIFY(prefs.setInt(PrefKeys::scroll(5), 41));
        }
        // A new store on the same paths reads the fresh file.
        QCOMPARE(Preferences(ini(), state()).getInt(PrefKeys::scroll(5)), std::optional<qint64>(41));
        // The old file is renamed to the state path plus .corrupt.
        QFile aside(state() + QStringLiteral(".corrupt"));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), before);
    }

    void unusableStateLocationFailsWritesAndKeepsTheRest()
    {
        // A directory where the file should be: it can be neither opened nor set aside.
        QVERIFY(QDir().mkpath(state()));
        Preferences prefs(ini(), state());
        // Per-topic writes fail and nothing can be read back.
        QVERIFY(!prefs.setInt(PrefKeys::scroll(5), 40));
        QVERIFY(!prefs.getInt(PrefKeys::scroll(5)));
        // Fixed keys still go to the INI.
        QVERIFY(prefs.setReal(PrefKeys::settingsFontSize, 18));
        QCOMPARE(prefs.getReal(PrefKeys::settingsFontSize), std::optional<double>(18));
        // The directory is left where it was.
        QVERIFY(QFileInfo(state()).isDir());
    }
};

QTEST_GUILESS_MAIN(TestTopicState)
#include "test_topicstate.moc"
