// What the settings screen shows, without a window.
#include "logic/settingsrules.h"

#include <QtTest>

using namespace settings_rules;

// Each slot checks one pure function from settings_rules against fixed inputs, so no settings
// window is built.
class TestSettingsRules : public QObject {
    Q_OBJECT

private slots:
    // The slider rounds the stored size to a whole point and clamps it to 10..24 (16.5 gives 17,
    // 6.0 gives 10, 80.0 gives 24). The caption always shows the stored size with one decimal,
    // unclamped.
    void sliderShowsWholePointsWithinItsRange_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<int>("slider");
        QTest::addColumn<QString>("caption");
        QTest::newRow("default") << 14.0 << 14 << QStringLiteral("現在のサイズ: 14.0");
        QTest::newRow("left end") << 10.0 << 10 << QStringLiteral("現在のサイズ: 10.0");
        QTest::newRow("right end") << 24.0 << 24 << QStringLiteral("現在のサイズ: 24.0");
        QTest::newRow("stored between steps") << 16.5 << 17 << QStringLiteral("現在のサイズ: 16.5");
        QTest::newRow("stored below the range") << 6.0 << 10 << QStringLiteral("現在のサイズ: 6.0");
        QTest::newRow("stored above the range") << 80.0 << 24 << QStringLiteral("現在のサイズ: 80.0");
    }
    void sliderShowsWholePointsWithinItsRange()
    {
        QFETCH(double, size);
        QFETCH(int, slider);
        QFETCH(QString, caption);
        QCOMPARE(sliderValue(size), slider);
        QCOMPARE(sizeCaption(size), caption);
    }

    // selectedChoice returns the index of the exact ARGB match in backgroundChoices and -1 for
    // anything not offered. Index 0 is opaque white and index 6 is 0xFF121212.
    void onlyAnOfferedColourIsSelected()
    {
        QCOMPARE(selectedChoice(0xFFFFFFFF), 0);
        QCOMPARE(selectedChoice(0xFF121212), 6);
        QCOMPARE(selectedChoice(0xFF777777), -1);
        QCOMPARE(selectedChoice(0x00FFFFFF), -1); // the ARGB value is compared, alpha included
        // Only the last offered colour is dark.
        for (size_t i = 0; i < backgroundChoices.size(); ++i)
            QCOMPARE(isDark(QColor::fromRgba(backgroundChoices[i])), i == 6);
        QCOMPARE(previewTextColor(true), QColor(Qt::white));
        // On a dark background only the header's alpha is checked, 179 of 255. On a light one the
        // header is black at alpha 138.
        QCOMPARE(previewHeaderColor(true).alpha(), 179);
        QCOMPARE(previewHeaderColor(false), QColor(0, 0, 0, 138));
    }

    // Each step is 44 + 12 = 56, so a row holds as many circles as fit with gaps between them. At
    // width 318 that is five circles, 5·44 + 4·12 = 268 wide, starting at (318 − 268) / 2 = 25.
    // The second row starts 56 lower, and its two circles (100 wide) start at 109. The height is
    // 44 + 12 + 44 = 100.
    void swatchesWrapInCentredRows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<QPoint>>("positions");
        QTest::addColumn<int>("height");
        // Seven circles of 44, 12 apart: 380 wide in one row.
        QTest::newRow("one row, centred") << 400 << QList<QPoint>{{10, 0}, {66, 0}, {122, 0}, {178, 0}, {234, 0}, {290, 0}, {346, 0}} << 44;
        QTest::newRow("exactly fits") << 380 << QList<QPoint>{{0, 0}, {56, 0}, {112, 0}, {168, 0}, {224, 0}, {280, 0}, {336, 0}} << 44;
        // 318 holds five (268 wide): the second row's two are centred on their own.
        QTest::newRow("wraps") << 318 << QList<QPoint>{{25, 0}, {81, 0}, {137, 0}, {193, 0}, {249, 0}, {109, 56}, {165, 56}} << 100;
        // Narrower than one circle still places one per row, at x 0, giving 7 rows and a height of
        // 7·44 + 6·12 = 380.
        QTest::newRow("narrower than one") << 20 << QList<QPoint>{{0, 0}, {0, 56}, {0, 112}, {0, 168}, {0, 224}, {0, 280}, {0, 336}} << 380;
    }
    void swatchesWrapInCentredRows()
    {
        QFETCH(int, width);
        QFETCH(QList<QPoint>, positions);
        QFETCH(int, height);
        // The arguments are the count (7), the circle size (44) and the gap (12), matching the
        // comments above.
        QCOMPARE(swatchPositions(width, 7, 44, 12), positions);
        QCOMPARE(swatchRowsHeight(width, 7, 44, 12), height);
    }
};

QTEST_GUILESS_MAIN(TestSettingsRules)
#include "test_settingsrules.moc"
