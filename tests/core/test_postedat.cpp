#include "core/postedat.h"

#include <QtTest>

class TestPostedAt : public QObject {
    Q_OBJECT
private slots:
    void readsBoardTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid = nothing
        const QDateTime now(QDate(2026, 12, 15), QTime(9, 30));
        QTest::newRow("empty") << QString() << QDateTime();
        QTest::newRow("minutes ago") << QStringLiteral("5分前") << now;
        QTest::newRow("hours ago") << QStringLiteral("3時間前") << now;
        QTest::newRow("full") << QStringLiteral("2026/12/01 10:20:30") << QDateTime(QDate(2026, 12, 1), QTime(10, 20));
        QTest::newRow("short date, weekday") << QStringLiteral("2025/3/7(金) 8:05") << QDateTime(QDate(2025, 3, 7), QTime(8, 5));
        QTest::newRow("garbage") << QStringLiteral("昨日") << now;
        QTest::newRow("impossible date") << QStringLiteral("2026/13/45 10:00") << now;
        QTest::newRow("date without time") << QStringLiteral("2026/12/01") << now;
    }
    void readsBoardTimes()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const QDateTime now(QDate(2026, 12, 15), QTime(9, 30));
        const auto got = parsePomeloPostedAt(text, now);
        if (!expected.isValid()) {
            QVERIFY(!got);
            return;
        }
        QVERIFY(got);
        QCOMPARE(*got, expected);
    }
};

QTEST_GUILESS_MAIN(TestPostedAt)
#include "test_postedat.moc"
