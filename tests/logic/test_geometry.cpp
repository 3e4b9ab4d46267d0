#include "logic/windowgeometry.h"
#include "storage/preferences.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace windowgeometry;
using Opt = std::optional<double>;

Q_DECLARE_METATYPE(windowgeometry::SavedGeometry)
Q_DECLARE_METATYPE(std::optional<QPoint>)

class TestGeometry : public QObject {
    Q_OBJECT
private slots:
    void decidesPlacement_data()
    {
        QTest::addColumn<SavedGeometry>("saved");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<std::optional<QPoint>>("position");

        const QList<QRect> one{QRect(0, 0, 1920, 1080)};
        const QList<QRect> two{QRect(0, 0, 1920, 1080), QRect(1920, 0, 2560, 1440)};
        const std::optional<QPoint> centre;

        QTest::newRow("first run") << SavedGeometry{} << one << QSize(1400, 900) << centre;
        QTest::newRow("all saved") << SavedGeometry{Opt(1500), Opt(950), Opt(40), Opt(60)} << one << QSize(1500, 950)
                                   << std::optional(QPoint(40, 60));
        QTest::newRow("size without position")
            << SavedGeometry{Opt(1300), Opt(850), {}, {}} << one << QSize(1300, 850) << centre;
        QTest::newRow("position without size")
            << SavedGeometry{{}, {}, Opt(10), Opt(20)} << one << QSize(1400, 900) << std::optional(QPoint(10, 20));
        QTest::newRow("only x saved") << SavedGeometry{Opt(1300), Opt(850), Opt(10), {}} << one << QSize(1300, 850)
                                      << centre;
        QTest::newRow("only width saved") << SavedGeometry{Opt(1300), {}, {}, {}} << one << QSize(1400, 900) << centre;
        QTest::newRow("below minimum raised")
            << SavedGeometry{Opt(600), Opt(400), Opt(0), Opt(0)} << one << QSize(1200, 800) << std::optional(QPoint(0, 0));
        QTest::newRow("zero size is missing") << SavedGeometry{Opt(0), Opt(900), {}, {}} << one << QSize(1400, 900)
                                              << centre;
        QTest::newRow("fractional values rounded")
            << SavedGeometry{Opt(1400.6), Opt(900.4), Opt(12.5), Opt(7.2)} << one << QSize(1401, 900)
            << std::optional(QPoint(13, 7));
        QTest::newRow("on the second screen")
            << SavedGeometry{Opt(1400), Opt(900), Opt(2500), Opt(100)} << two << QSize(1400, 900)
            << std::optional(QPoint(2500, 100));
        QTest::newRow("second screen gone")
            << SavedGeometry{Opt(1400), Opt(900), Opt(2500), Opt(100)} << one << QSize(1400, 900) << centre;
        QTest::newRow("far off to the left")
            << SavedGeometry{Opt(1400), Opt(900), Opt(-5000), Opt(100)} << one << QSize(1400, 900) << centre;
        QTest::newRow("top strip above the screen")
            << SavedGeometry{Opt(1400), Opt(900), Opt(100), Opt(-200)} << one << QSize(1400, 900) << centre;
        QTest::newRow("only a sliver left on screen")
            << SavedGeometry{Opt(1400), Opt(900), Opt(1900), Opt(100)} << one << QSize(1400, 900) << centre;
        QTest::newRow("partly off but grabbable")
            << SavedGeometry{Opt(1400), Opt(900), Opt(-1000), Opt(300)} << one << QSize(1400, 900)
            << std::optional(QPoint(-1000, 300));
        QTest::newRow("no screens known") << SavedGeometry{Opt(1400), Opt(900), Opt(0), Opt(0)} << QList<QRect>()
                                          << QSize(1400, 900) << centre;
    }
    void decidesPlacement()
    {
        QFETCH(SavedGeometry, saved);
        QFETCH(QList<QRect>, screens);
        QFETCH(QSize, size);
        QFETCH(std::optional<QPoint>, position);
        const Placement p = decide(saved, screens);
        QCOMPARE(p.size, size);
        QCOMPARE(p.position, position);
    }

    void centresOnTheScreen()
    {
        QCOMPARE(centred(QSize(1400, 900), QRect(0, 0, 1920, 1080)), QPoint(260, 90));
        QCOMPARE(centred(QSize(1400, 900), QRect(1920, 20, 2560, 1440)), QPoint(1920 + 580, 20 + 270));
        // Larger than the screen: the top left stays on it.
        QCOMPARE(centred(QSize(1400, 900), QRect(0, 0, 1280, 720)), QPoint(0, 0));
    }

    void savesAndLoadsInPreferenceTypes()
    {
        QTemporaryDir dir;
        Preferences prefs(dir.filePath(QStringLiteral("lumie.ini")));
        QCOMPARE(load(prefs).width, std::nullopt);
        save(prefs, QRect(30, -4, 1500, 1000));
        QCOMPARE(prefs.getReal(QStringLiteral("window_width")), Opt(1500));
        QCOMPARE(prefs.getReal(QStringLiteral("window_height")), Opt(1000));
        QCOMPARE(prefs.getReal(QStringLiteral("window_x")), Opt(30));
        QCOMPARE(prefs.getReal(QStringLiteral("window_y")), Opt(-4));
        const SavedGeometry g = load(prefs);
        QCOMPARE(g.width, Opt(1500));
        QCOMPARE(g.y, Opt(-4));

        // A value of another type (hand-edited) counts as missing.
        prefs.setText(QStringLiteral("window_x"), QStringLiteral("left"));
        QCOMPARE(load(prefs).x, std::nullopt);
    }

    void onlyOneSavePerBurst()
    {
        int saves = 0;
        GeometrySaveDebouncer debouncer([&] { ++saves; }, std::chrono::milliseconds(30));
        for (int i = 0; i < 20; ++i) {
            debouncer.noteChange();
            QCOMPARE(saves, 0);
        }
        QVERIFY(debouncer.isPending());
        QTRY_COMPARE(saves, 1);
        QVERIFY(!debouncer.isPending()); // nothing more will come from this burst

        debouncer.noteChange(); // a later burst saves again
        QTRY_COMPARE(saves, 2);
    }

    void savesHalfASecondAfterTheLastEventByDefault()
    {
        GeometrySaveDebouncer debouncer([] {});
        QCOMPARE(debouncer.delay(), std::chrono::milliseconds(500));
    }

    void captionHeightStartsAt28()
    {
        QCOMPARE(captionHeightNotifier().value(), 28.0);
    }
};

QTEST_GUILESS_MAIN(TestGeometry)
#include "test_geometry.moc"
