// The typed preferences store on a real INI file in a temporary directory.
#include "storage/preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

// Each test works on prefs/lumie.ini in one shared temporary directory. Values written with the
// set methods must be readable again through a fresh Preferences on the same path.
class TestPreferences : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _path;

private slots:
    // The application name is set here because defaultFileFollowsXdgConfigHome expects it as the
    // folder name in the default path.
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("lumie")); }

    void init()
    {
        QVERIFY(_dir.isValid());
        // The prefs folder does not exist yet, and the tests that write here expect it to be
        // created on the first write.
        _path = _dir.filePath(QStringLiteral("prefs/lumie.ini"));
        // Both files are removed so that no value carries over between functions or data rows that
        // share the directory.
        QFile::remove(_path);
        // Where the per-topic keys of that file go.
        QFile::remove(_dir.filePath(QStringLiteral("prefs/lumie_topic_state.sqlite")));
    }

    void absentKeyReadsAsNothingOfEveryType()
    {
        Preferences prefs(_path);
        // A missing file is not an error: the store simply starts empty.
        QVERIFY(prefs.error().isEmpty());
        QVERIFY(!prefs.contains(QStringLiteral("scroll_1")));
        QVERIFY(!prefs.getInt(QStringLiteral("scroll_1")));
        QVERIFY(!prefs.getReal(QStringLiteral("scroll_1")));
        QVERIFY(!prefs.getBool(QStringLiteral("scroll_1")));
        QVERIFY(!prefs.getText(QStringLiteral("scroll_1")));
        QVERIFY(!prefs.getTextList(QStringLiteral("scroll_1")));
        QVERIFY(prefs.keys().isEmpty());
    }

    void integersAndRealsSurviveReopen_data()
    {
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<double>("real");
        QTest::newRow("zero") << qint64(0) << 0.0;
        QTest::newRow("negative") << qint64(-1) << -0.25;
        // 0xFFFFFFFF is 4294967295, which needs more than 32 bits.
        QTest::newRow("opaque white argb") << qint64(0xFFFFFFFF) << 14.0;
        QTest::newRow("extremes") << std::numeric_limits<qint64>::max() << 1e300;
        // 0.1 + 0.2 is 0.30000000000000004, which round-trips only if all 17 significant digits
        // are kept.
        QTest::newRow("min and a long fraction") << std::numeric_limits<qint64>::min() << 0.1 + 0.2;
    }
    void integersAndRealsSurviveReopen()
    {
        QFETCH(qint64, integer);
        QFETCH(double, real);
        {
            // The inner scope destroys the writer before the reopen, so the values must already be
            // on disk.
            Preferences prefs(_path);
            QVERIFY(prefs.setInt(QStringLiteral("i"), integer));
            QVERIFY(prefs.setReal(QStringLiteral("r"), real));
        }
        Preferences reopened(_path);
        QCOMPARE(reopened.getInt(QStringLiteral("i")), std::optional<qint64>(integer));
        QCOMPARE(reopened.getReal(QStringLiteral("r")), std::optional<double>(real));
    }

    // Texts that QSettings would otherwise read back as lists, variants or trimmed.
    void textsSurviveReopen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("comma") << QStringLiteral("a, b");
        QTest::newRow("variant marker") << QStringLiteral("@Variant(\\0\\0\\0\\x7f)");
        QTest::newRow("padding") << QStringLiteral("  lead and trail  ");
        QTest::newRow("line breaks") << QStringLiteral("一行目\n二行目\r\n");
        QTest::newRow("ini syntax") << QStringLiteral("[sec]\nk=v ; c # d \"q\" \\");
        QTest::newRow("json block list") << QStringLiteral("[4,17]");
        QTest::newRow("looks numeric") << QStringLiteral("5");
    }
    void textsSurviveReopen()
    {
        QFETCH(QString, text);
        // The temporary store is destroyed at the end of this statement, before the reopen.
        QVERIFY(Preferences(_path).setText(QStringLiteral("t"), text));
        Preferences reopened(_path);
        const auto got = reopened.getText(QStringLiteral("t"));
        QVERIFY(got.has_value());
        // A null QString comes back as a present empty text.
        QCOMPARE(*got, text.isNull() ? QLatin1String("") : text);
        // Even "5" is never read as an integer, because the value was written as text.
        QVERIFY(!reopened.getInt(QStringLiteral("t")));
    }

    void textListsSurviveReopen_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::newRow("empty") << QStringList();
        QTest::newRow("one") << QStringList{QStringLiteral("only")};
        // The list includes a null element, and commas inside the elements must not split them.
        QTest::newRow("comment objects") << QStringList{QStringLiteral("{\"no\":1,\"body\":\"a, b\"}"), QString(),
                                                        QStringLiteral("ｺﾒﾝﾄ")};
    }
    void textListsSurviveReopen()
    {
        QFETCH(QStringList, list);
        QVERIFY(Preferences(_path).setTextList(QStringLiteral("local_comments_9"), list));
        QCOMPARE(Preferences(_path).getTextList(QStringLiteral("local_comments_9")), std::optional<QStringList>(list));
    }

    void booleansSurviveReopen()
    {
        {
            Preferences prefs(_path);
            QVERIFY(prefs.setBool(QStringLiteral("yes"), true));
            QVERIFY(prefs.setBool(QStringLiteral("no"), false));
        }
        Preferences reopened(_path);
        QCOMPARE(reopened.getBool(QStringLiteral("yes")), std::optional<bool>(true));
        QCOMPARE(reopened.getBool(QStringLiteral("no")), std::optional<bool>(false));
    }

    // A value is read only as the type it was written with.
    void readingAnotherTypeAnswersNothing()
    {
        Preferences prefs(_path);
        prefs.setText(QStringLiteral("t"), QStringLiteral("12"));
        prefs.setInt(QStringLiteral("i"), 12);
        prefs.setBool(QStringLiteral("b"), true);
        QVERIFY(!prefs.getInt(QStringLiteral("t")));
        QVERIFY(!prefs.getReal(QStringLiteral("t")));
        QVERIFY(!prefs.getReal(QStringLiteral("i")));
        QVERIFY(!prefs.getText(QStringLiteral("i")));
        QVERIFY(!prefs.getTextList(QStringLiteral("t")));
        QVERIFY(!prefs.getInt(QStringLiteral("b")));
        // contains reports the key whatever type is asked for.
        QVERIFY(prefs.contains(QStringLiteral("t")));
    }

    void writingAnotherTypeReplacesTheValue()
    {
        Preferences prefs(_path);
        prefs.setText(QStringLiteral("k"), QStringLiteral("old"));
        prefs.setInt(QStringLiteral("k"), 3);
        // The old text is gone, and keys shows a single entry, with no stale copy of the old value
        // left under another type.
        QVERIFY(!prefs.getText(QStringLiteral("k")));
        QCOMPARE(prefs.getInt(QStringLiteral("k")), std::optional<qint64>(3));
        QCOMPARE(Preferences(_path).keys(), QStringList{QStringLiteral("k")});
    }

    void keysWithAnyCharacterStayApart_data()
    {
        QTest::addColumn<QString>("key");
        // Each of these keys holds characters that mean something to QSettings keys or to INI
        // syntax, and each must still stay separate from the plain key "a".
        QTest::newRow("slash") << QStringLiteral("a/b");
        QTest::newRow("backslash") << QStringLiteral("a\\b");
        QTest::newRow("escape lookalike") << QStringLiteral("a%2Fb");
        QTest::newRow("ini syntax") << QStringLiteral("[x] y=z;#");
        QTest::newRow("japanese") << QStringLiteral("位置_12");
        QTest::newRow("dots") << QStringLiteral("../..");
    }
    void keysWithAnyCharacterStayApart()
    {
        QFETCH(QString, key);
        {
            Preferences prefs(_path);
            QVERIFY(prefs.setText(key, key));
            QVERIFY(prefs.setText(QStringLiteral("a"), QStringLiteral("plain")));
        }
        Preferences reopened(_path);
        QCOMPARE(reopened.getText(key), std::optional<QString>(key));
        QCOMPARE(reopened.getText(QStringLiteral("a")), std::optional<QString>(QStringLiteral("plain")));
        QVERIFY(reopened.keys().contains(key));
        QVERIFY(reopened.remove(key));
        // The removal holds after a reopen, and the neighbouring key survives it.
        QVERIFY(!Preferences(_path).contains(key));
        QVERIFY(Preferences(_path).contains(QStringLiteral("a")));
    }

    void emptyKeyIsRefused()
    {
        Preferences prefs(_path);
        // Writing under an empty key returns false and stores nothing.
        QVERIFY(!prefs.setInt(QString(), 1));
        QVERIFY(!prefs.contains(QString()));
    }

    void keysFilterByPrefix()
    {
        Preferences prefs(_path);
        prefs.setInt(PrefKeys::scroll(12), 40);
        prefs.setReal(PrefKeys::scrollFrac(12), 0.5);
        prefs.setText(PrefKeys::blockedComments(12), QStringLiteral("[]"));
        prefs.setReal(PrefKeys::settingsFontSize, 16);
        // The filter is a plain prefix match, so "scroll_frac_12" matches "scroll_" too.
        QCOMPARE(prefs.keys(QStringLiteral("scroll_")), (QStringList{QStringLiteral("scroll_12"), QStringLiteral("scroll_frac_12")}));
        QCOMPARE(prefs.keys().size(), 4);
        // After removing scroll_12, only the other key that matches the prefix remains.
        QVERIFY(prefs.remove(PrefKeys::scroll(12)));
        QCOMPARE(prefs.keys(QStringLiteral("scroll_")), QStringList{QStringLiteral("scroll_frac_12")});
    }

    void handEditedFileIsReadSafely()
    {
        QDir().mkpath(_dir.filePath(QStringLiteral("prefs")));
        QFile file(_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Each value is malformed for its section's type, except the text, which must come back
        // whole rather than as a two-item list.
        file.write("[int]\nscroll_1=abc\n[real]\nx=1.5.2\n[bool]\nb=yes\n[list]\nl=[1,2]\n[text]\nt=a, b\n");
        file.close();
        Preferences prefs(_path);
        QVERIFY(!prefs.getInt(QStringLiteral("scroll_1")));
        QVERIFY(!prefs.getReal(QStringLiteral("x")));
        QVERIFY(!prefs.getBool(QStringLiteral("b")));
        QVERIFY(!prefs.getTextList(QStringLiteral("l")));
        QCOMPARE(prefs.getText(QStringLiteral("t")), std::optional<QString>(QStringLiteral("a, b")));
    }

    void failedWriteIsReported()
    {
        // A directory where the file should be: nothing can be written there.
        QVERIFY(QDir().mkpath(_dir.filePath(QStringLiteral("blocked.ini"))));
        Preferences prefs(_dir.filePath(QStringLiteral("blocked.ini")));
        // The failed write shows up as false from the setter.
        QVERIFY(!prefs.setInt(QStringLiteral("k"), 1));
    }

    void defaultFileFollowsXdgConfigHome()
    {
        const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        const QByteArray old = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", _dir.path().toUtf8());
        const QString file = Preferences::defaultFilePath();
        // The old value is restored before the comparison, so a failing check cannot leave the
        // environment changed.
        wasSet ? qputenv("XDG_CONFIG_HOME", old) : qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(file, _dir.filePath(QStringLiteral("lumie/lumie.ini")));
    }

    void sharedStoreCanBeReplaced()
    {
        auto own = std::make_unique<Preferences>(_path);
        Preferences *raw = own.get();
        // setShared takes ownership, so a raw pointer is kept to compare against shared().
        Preferences::setShared(std::move(own));
        QCOMPARE(&Preferences::shared(), raw);
        QCOMPARE(Preferences::shared().filePath(), _path);
        // Resetting to null leaves no shared store behind for later tests.
        Preferences::setShared(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "test_preferences.moc"
