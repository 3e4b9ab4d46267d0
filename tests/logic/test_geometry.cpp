/*
 * Checks the window-geometry logic: decide() turns a SavedGeometry of four optional reals and a
 * list of screen rectangles into a Placement with a size, a minimum and an optional position,
 * where an empty position means the window is centred. The data rows trace each rule on one 1920 x
 * 1080 screen, or on that screen plus a second one to its right. centred() and keptInside() are
 * checked directly. save() and load() are checked through a Preferences file in a temporary
 * directory. GeometrySaveDebouncer runs with a short delay to show that a burst of changes yields
 * a single save.
 */
#include "logic/windowgeometry.h"
#include "storage/preferences.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace windowgeometry;
using Opt = std::optional<double>;

// Registered so that QTest data columns can hold these types; QFETCH takes them back out of
// QVariants.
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
        // Screens are in virtual desktop coordinates: the second starts where the first ends, at x
        // = 1920, and its right edge is at 4480.
        const QList<QRect> two{QRect(0, 0, 1920, 1080), QRect(1920, 0, 2560, 1440)};
        // An empty position is the expected answer whenever the window is to be centred.
        const std::optional<QPoint> centre;

        // Nothing saved: the default 1400 x 900, centred.
        QTest::newRow("first run") << SavedGeometry{} << one << QSize(1400, 900) << centre;
        QTest::newRow("all saved") << SavedGeometry{Opt(1500), Opt(950), Opt(40), Opt(60)} << one << QSize(1500, 950)
                                   << std::optional(QPoint(40, 60));
        QTest::newRow("size without position")
            << SavedGeometry{Opt(1300), Opt(850), {}, {}} << one << QSize(1300, 850) << centre;
        // A position is kept even when the size falls back to the default.
        QTest::newRow("position without size")
            << SavedGeometry{{}, {}, Opt(10), Opt(20)} << one << QSize(1400, 900) << std::optional(QPoint(10, 20));
        // x without y is no position: the saved size stays but the window is centred. In the next
        // row, a width without a height likewise falls back to the default size.
        QTest::newRow("only x saved") << SavedGeometry{Opt(1300), Opt(850), Opt(10), {}} << one << QSize(1300, 850)
                                      << centre;
        QTest::newRow("only width saved") << SavedGeometry{Opt(1300), {}, {}, {}} << one << QSize(1400, 900) << centre;
        // 600 x 400 is raised to 1200 x 800, and the saved corner is kept.
        QTest::newRow("below minimum raised")
            << SavedGeometry{Opt(600), Opt(400), Opt(0), Opt(0)} << one << QSize(1200, 800) << std::optional(QPoint(0, 0));
        // A zero width counts as not saved, so both sides fall back to the default.
        QTest::newRow("zero size is missing") << SavedGeometry{Opt(0), Opt(900), {}, {}} << one << QSize(1400, 900)
                                              << centre;
        // Rounded to the nearest pixel: 1400.6 to 1401, 900.4 to 900, 12.5 to 13, 7.2 to 7.
        QTest::newRow("fractional values rounded")
            << SavedGeometry{Opt(1400.6), Opt(900.4), Opt(12.5), Opt(7.2)} << one << QSize(1401, 900)
            << std::optional(QPoint(13, 7));
        QTest::newRow("on the second screen")
            << SavedGeometry{Opt(1400), Opt(900), Opt(2500), Opt(100)} << two << QSize(1400, 900)
            << std::optional(QPoint(2500, 100));
        // x = 2500 lies beyond the right edge of the only screen, at 1920, so the window is
        // centred instead.
        QTest::newRow("second screen gone")
            << SavedGeometry{Opt(1400), Opt(900), Opt(2500), Opt(100)} << one << QSize(1400, 900) << centre;
        QTest::newRow("far off to the left")
            << SavedGeometry{Opt(1400), Opt(900), Opt(-5000), Opt(100)} << one << QSize(1400, 900) << centre;
        // A negative y puts the top strip, which is the part the window is dragged by, above the
        // screen, so the window is centred.
        QTest::newRow("top strip above the screen")
            << SavedGeometry{Opt(1400), Opt(900), Opt(100), Opt(-200)} << one << QSize(1400, 900) << centre;
        // At x = 1900 only 20 of the 1400 pixels would show, too few to grab, so the window is
        // centred.
        QTest::newRow("only a sliver left on screen")
            << SavedGeometry{Opt(1400), Opt(900), Opt(1900), Opt(100)} << one << QSize(1400, 900) << centre;
        // Reachable but partly off: moved onto the screen, as far as needed.
        QTest::newRow("partly off but grabbable")
            << SavedGeometry{Opt(1400), Opt(900), Opt(-1000), Opt(300)} << one << QSize(1400, 900)
            << std::optional(QPoint(0, 180));
        // 1400 x 900 saved at one scale reopens as 1750 x 1125 logical pixels on a
        // 1600 x 1000 screen at 1.25: the screen then offers 1280 x 775 logical pixels.
        const QList<QRect> scaled{QRect(0, 25, 1280, 775)};
        // The size is cut to the screen's 1280 x 775, and the saved corner, which is the screen's
        // own top left, is kept.
        QTest::newRow("larger than the screen now")
            << SavedGeometry{Opt(1750), Opt(1125), Opt(0), Opt(25)} << scaled << QSize(1280, 775)
            << std::optional(QPoint(0, 25));
        QTest::newRow("larger than the screen, centred")
            << SavedGeometry{Opt(1750), Opt(1125), {}, {}} << scaled << QSize(1280, 775) << centre;
        // Pushed back inside the second screen: x goes from 4000 to 4480 - 1400 = 3080, and y from
        // 1000 to 1440 - 900 = 540.
        QTest::newRow("on the second screen, kept on it")
            << SavedGeometry{Opt(1400), Opt(900), Opt(4000), Opt(1000)} << two << QSize(1400, 900)
            << std::optional(QPoint(4480 - 1400, 1440 - 900));
        // With no screen to test against, the saved size is used and the window is centred.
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
        // The minimum never asks for more than the screen has.
        if (!screens.isEmpty())
            QVERIFY(p.minimum.width() <= screens.first().width() || p.position);
        // Whatever the row, the minimum never exceeds the size chosen.
        QVERIFY(p.minimum.width() <= p.size.width() && p.minimum.height() <= p.size.height());
    }

    // Even maximised, a minimum taller than the screen left the bottom off it.
    void minimumFitsASmallScreen()
    {
        // A 1024 x 700 screen is smaller than the usual minimum, so the minimum and the default
        // size are both cut down to the screen.
        const Placement p = decide(SavedGeometry{}, {QRect(0, 0, 1024, 700)});
        QCOMPARE(p.minimum, QSize(1024, 700));
        QCOMPARE(p.size, QSize(1024, 700));
        // On a screen large enough, the minimum is the minimumSize constant unchanged.
        QCOMPARE(decide(SavedGeometry{}, {QRect(0, 0, 1920, 1080)}).minimum, minimumSize);
        // keptInside moves a rectangle the least distance that puts it on the screen: x goes from
        // -50 to 0, and y from 900 to 1080 - 300 = 780.
        QCOMPARE(keptInside(QRect(-50, 900, 400, 300), QRect(0, 0, 1920, 1080)), QPoint(0, 780));
    }

    void centresOnTheScreen()
    {
        // (1920 - 1400) / 2 = 260 and (1080 - 900) / 2 = 90; on an offset screen, these margins
        // are added to the screen's own top-left corner.
        QCOMPARE(centred(QSize(1400, 900), QRect(0, 0, 1920, 1080)), QPoint(260, 90));
        QCOMPARE(centred(QSize(1400, 900), QRect(1920, 20, 2560, 1440)), QPoint(1920 + 580, 20 + 270));
        // Larger than the screen: the top left stays on it.
        QCOMPARE(centred(QSize(1400, 900), QRect(0, 0, 1280, 720)), QPoint(0, 0));
    }

    void savesAndLoadsInPreferenceTypes()
    {
        QTemporaryDir dir;
        // A fresh file in the temporary directory, so the first load finds nothing.
        Preferences prefs(dir.filePath(QStringLiteral("lumie.ini")));
        QCOMPARE(load(prefs).width, std::nullopt);
        // save() writes the rectangle's four values as reals under separate keys; a negative y is
        // stored as it stands.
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
        // The 30 ms delay keeps the wait short. Each noteChange starts the wait again, so twenty
        // quick calls bring no save until they stop.
        GeometrySaveDebouncer debouncer([&] { ++saves; }, std::chrono::milliseconds(30));
        for (int i = 0; i < 20; ++i) {
            debouncer.noteChange();
            QCOMPARE(saves, 0);
        }
        QVERIFY(debouncer.isPending());
        // QTRY_COMPARE runs the event loop until the timer fires and the single save happens.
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

// Runs under a QCoreApplication with no GUI; the debouncer's timers still rely on its event loop.
QTEST_GUILESS_MAIN(TestGeometry)
#include "test_geometry.moc"
