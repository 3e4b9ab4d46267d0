// Display settings and block lists on a real preferences file.
#include "core/errors.h"
#include "storage/blockservice.h"
#include "storage/preferences.h"
#include "storage/settingsservice.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Each test function gets a fresh temporary directory and a new Preferences on a file inside it,
// because QtTest calls init before every test function; stored values never carry over from one
// test to the next.
class TestSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _dir;
    // Services are given only the raw pointer from get(), and each of them is local to its test
    // function, so none outlives the store that the next init replaces.
    std::unique_ptr<Preferences> _prefs;

    // The same path is opened a second time by settingsSurviveARestart and
    // blockListKeepsOrderWithoutDuplicates to read what the first store wrote.
    QString path() const { return _dir->filePath(QStringLiteral("lumie.ini")); }

private slots:
    void init()
    {
        _dir = std::make_unique<QTemporaryDir>();
        QVERIFY(_dir->isValid());
        // If the directory is invalid, QVERIFY returns early, the store is not created and QtTest
        // skips the test function.
        _prefs = std::make_unique<Preferences>(path());
    }

    void defaultsWhenNothingIsStored()
    {
        SettingsService settings(_prefs.get());
        int calls = 0;
        // The handle is held in sub for the whole test. load must notify exactly once, even when
        // the file holds no setting at all.
        const auto sub = settings.listen([&] { ++calls; });
        settings.load();
        QCOMPARE(calls, 1);
        QCOMPARE(settings.fontSize(), 14.0);
        QCOMPARE(settings.backgroundColor(), QColor(0xFF, 0xFF, 0xFF, 0xFF));
        QCOMPARE(settings.getTextColor(), QColor(Qt::black));
    }

    // The rows bracket the light/dark cut-off: grey BB (about 0.497) still gives white text and
    // grey BC (about 0.503) gives black, which places the threshold near 0.5. Alpha must not
    // count, and pure green against pure blue shows the channels are weighted rather than
    // averaged.
    void textColourFollowsLuminance_data()
    {
        QTest::addColumn<quint32>("argb");
        QTest::addColumn<QColor>("text");
        QTest::newRow("black") << 0xFF000000u << QColor(Qt::white);
        QTest::newRow("grey 77, about 0.18") << 0xFF777777u << QColor(Qt::white);
        QTest::newRow("grey BB, about 0.497") << 0xFFBBBBBBu << QColor(Qt::white);
        QTest::newRow("grey BC, about 0.503") << 0xFFBCBCBCu << QColor(Qt::black);
        QTest::newRow("white") << 0xFFFFFFFFu << QColor(Qt::black);
        QTest::newRow("transparent white: alpha ignored") << 0x00FFFFFFu << QColor(Qt::black);
        QTest::newRow("pure green is light") << 0xFF00FF00u << QColor(Qt::black);
        QTest::newRow("pure blue is dark") << 0xFF0000FFu << QColor(Qt::white);
    }
    void textColourFollowsLuminance()
    {
        QFETCH(quint32, argb);
        QFETCH(QColor, text);
        SettingsService settings(_prefs.get());
        // fromRgba keeps the alpha byte, so backgroundArgb must return the exact number given,
        // 0x00FFFFFF included.
        settings.setBackgroundColor(QColor::fromRgba(argb));
        QCOMPARE(settings.backgroundArgb(), argb);
        QCOMPARE(settings.getTextColor(), text);
    }

    // Screens redraw before the value reaches the disk.
    void listenersHearBeforeTheWrite()
    {
        SettingsService settings(_prefs.get());
        // Seeded with -1 so that nullopt afterwards proves the listener ran and read the key while
        // it was still unstored.
        std::optional<double> storedFont = -1;
        double seenFont = 0;
        std::optional<qint64> storedColour = -1;
        int calls = 0;
        const auto sub = settings.listen([&] {
            ++calls;
            seenFont = settings.fontSize();
            storedFont = _prefs->getReal(PrefKeys::settingsFontSize);
            storedColour = _prefs->getInt(PrefKeys::settingsBgColor);
        });
        settings.setFontSize(18.5);
        QCOMPARE(calls, 1);
        QCOMPARE(seenFont, 18.5);
        QCOMPARE(storedFont, std::nullopt);
        // Once setFontSize has returned, the value is in the store.
        QCOMPARE(_prefs->getReal(PrefKeys::settingsFontSize), std::optional<double>(18.5));

        settings.setBackgroundColor(QColor(0x20, 0x30, 0x40));
        QCOMPARE(calls, 2);
        QCOMPARE(storedColour, std::nullopt);
        // QColor(0x20, 0x30, 0x40) is opaque, so it is stored as the integer 0xFF203040.
        QCOMPARE(_prefs->getInt(PrefKeys::settingsBgColor), std::optional<qint64>(0xFF203040));
    }

    void settingsSurviveARestart()
    {
        {
            // The service is destroyed at the closing brace. The reopened store on the same path
            // must still find both values while _prefs is open.
            SettingsService settings(_prefs.get());
            settings.setFontSize(22);
            settings.setBackgroundColor(QColor(0x11, 0x22, 0x33));
        }
        Preferences reopened(path());
        SettingsService settings(&reopened);
        settings.load();
        QCOMPARE(settings.fontSize(), 22.0);
        QCOMPARE(settings.backgroundColor(), QColor(0x11, 0x22, 0x33));
        // 0x112233 is dark, so the text colour is white.
        QCOMPARE(settings.getTextColor(), QColor(Qt::white));
    }

    void storedValuesOfOtherShapes_data()
    {
        QTest::addColumn<QString>("fontText");
        QTest::addColumn<qint64>("colour");
        QTest::addColumn<quint32>("expectedArgb");
        // -16777216 is 0xFF000000 read as a signed 32-bit number, and it must load as opaque
        // black, the same as the unsigned spelling in the next row.
        QTest::newRow("colour written as signed 32-bit") << QStringLiteral("16") << qint64(-16777216) << 0xFF000000u;
        QTest::newRow("colour written unsigned") << QStringLiteral("big") << qint64(0xFF0000FF) << 0xFF0000FFu;
    }
    void storedValuesOfOtherShapes()
    {
        QFETCH(QString, fontText);
        QFETCH(qint64, colour);
        QFETCH(quint32, expectedArgb);
        _prefs->setText(PrefKeys::settingsFontSize, fontText); // a text, not a real: ignored
        _prefs->setInt(PrefKeys::settingsBgColor, colour);
        SettingsService settings(_prefs.get());
        settings.load();
        // A font size stored as text, whether "16" or "big", leaves the default 14.
        QCOMPARE(settings.fontSize(), 14.0);
        QCOMPARE(settings.backgroundArgb(), expectedArgb);
    }

    void unreadablePreferencesFailTheLoad()
    {
        // A directory named dir.ini stands where the file should be, so it cannot be read as
        // preferences.
        QVERIFY(QDir().mkpath(_dir->filePath(QStringLiteral("dir.ini"))));
        Preferences unreadable(_dir->filePath(QStringLiteral("dir.ini")));
        SettingsService settings(&unreadable);
        int calls = 0;
        const auto sub = settings.listen([&] { ++calls; });
        QVERIFY_THROWS_EXCEPTION(GeneralError, settings.load());
        // The failed load notifies no listener and keeps the default font.
        QCOMPARE(calls, 0);
        QCOMPARE(settings.fontSize(), 14.0);
    }

    void instanceCanBeReplaced()
    {
        auto own = std::make_unique<SettingsService>(_prefs.get());
        SettingsService *raw = own.get();
        // setInstance takes ownership. Resetting it to nullptr at the end leaves no instance bound
        // to a store that the next init destroys.
        SettingsService::setInstance(std::move(own));
        QCOMPARE(&SettingsService::instance(), raw);
        SettingsService::setInstance(nullptr);
    }

    void blockListKeepsOrderWithoutDuplicates()
    {
        // Keys are blocked_comments_ followed by the topic id.
        QCOMPARE(BlockService::_key(10), QStringLiteral("blocked_comments_10"));
        QVERIFY(BlockService::loadBlockedComments(10, *_prefs).isEmpty());
        BlockService::addBlockedComment(10, 4, *_prefs);
        // Adding the same id twice leaves a single entry.
        BlockService::addBlockedComment(10, 4, *_prefs);
        QCOMPARE(_prefs->getText(QStringLiteral("blocked_comments_10")), std::optional<QString>(QStringLiteral("[4]")));
        BlockService::addBlockedComment(10, 17, *_prefs);
        // The stored JSON array keeps the order in which ids were added.
        QCOMPARE(_prefs->getText(QStringLiteral("blocked_comments_10")), std::optional<QString>(QStringLiteral("[4,17]")));
        // Another store on the same files (here the shared one) reads what was flushed.
        _prefs->flush();
        // The overload without a store reads the shared Preferences, which is reset afterwards.
        Preferences::setShared(std::make_unique<Preferences>(path()));
        QCOMPARE(BlockService::loadBlockedComments(10), (QSet<qint64>{4, 17}));
        Preferences::setShared(nullptr);
        // Each topic has its own list.
        QVERIFY(BlockService::loadBlockedComments(11, *_prefs).isEmpty());
    }

    // A bad stored list fails clearly and is left as it was.
    void badBlockListFailsCleanly_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not json") << QStringLiteral("[4,");
        QTest::newRow("object") << QStringLiteral("{\"4\":true}");
        QTest::newRow("bare number") << QStringLiteral("4");
        QTest::newRow("text element") << QStringLiteral("[4,\"17\"]");
        QTest::newRow("fraction") << QStringLiteral("[4.5]");
        // One past the largest qint64.
        QTest::newRow("past 64 bits") << QStringLiteral("[9223372036854775808]");
        QTest::newRow("empty text") << QString();
    }
    void badBlockListFailsCleanly()
    {
        QFETCH(QString, stored);
        _prefs->setText(BlockService::_key(3), stored);
        // Both reading and adding throw, and the failed add must not rewrite the stored text.
        QVERIFY_THROWS_EXCEPTION(LumieError, BlockService::loadBlockedComments(3, *_prefs));
        QVERIFY_THROWS_EXCEPTION(LumieError, BlockService::addBlockedComment(3, 9, *_prefs));
        // A null QString comes back as an empty string.
        QCOMPARE(_prefs->getText(BlockService::_key(3)), std::optional<QString>(stored.isNull() ? QLatin1String("") : stored));
    }

    void blockListOfAnotherTypeFails()
    {
        _prefs->setInt(BlockService::_key(3), 4);
        // A number under the key throws TypeError, not a parse failure.
        QVERIFY_THROWS_EXCEPTION(TypeError, BlockService::loadBlockedComments(3, *_prefs));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
