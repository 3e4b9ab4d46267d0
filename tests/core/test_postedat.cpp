/*
 * Checks how board post-time texts become date-times, using fixed clocks so every expectation is
 * exact. The three functions are tested separately. parsePomeloPostedAt reads a text against a
 * given now. resolvePostedAt counts relative texts back from the fetch time. postedAtForDisplay
 * rewrites a stored text for the current moment. Each *_data slot builds named rows, and the slot
 * of the same name fetches one row at a time and compares.
 */
#include "core/postedat.h"

#include <QtTest>

class TestPostedAt : public QObject {
    Q_OBJECT
private slots:
    void readsBoardTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid = nothing
        // Rows that fall back expect exactly this value, so it must equal the now used in
        // readsBoardTimes.
        const QDateTime now(QDate(2026, 12, 15), QTime(9, 30));
        // An invalid QDateTime in the expected column means the parser must return an empty
        // optional.
        QTest::newRow("empty") << QString() << QDateTime();
        // Here a relative text resolves to now itself and is not counted back. resolvePostedAt
        // below is the function that subtracts.
        QTest::newRow("minutes ago") << QStringLiteral("5分前") << now;
        QTest::newRow("hours ago") << QStringLiteral("3時間前") << now;
        // Seconds are dropped: 10:20:30 is expected as 10:20.
        QTest::newRow("full") << QStringLiteral("2026/12/01 10:20:30") << QDateTime(QDate(2026, 12, 1), QTime(10, 20));
        // Single-digit month, day and hour are read, and the weekday in parentheses is skipped.
        QTest::newRow("short date, weekday") << QStringLiteral("2025/3/7(金) 8:05") << QDateTime(QDate(2025, 3, 7), QTime(8, 5));
        // Unreadable text falls back to now instead of giving nothing.
        QTest::newRow("garbage") << QStringLiteral("昨日") << now;
        // Month 13, day 45 forms no valid date, so this row also gets now.
        QTest::newRow("impossible date") << QStringLiteral("2026/13/45 10:00") << now;
        // A date with no time is not taken as midnight; it also falls back to now.
        QTest::newRow("date without time") << QStringLiteral("2026/12/01") << now;
        // Only the history path trimmed before: an old date read as "now".
        QTest::newRow("leading blanks") << QStringLiteral("  2024/1/5(金) 9:07") << QDateTime(QDate(2024, 1, 5), QTime(9, 7));
        // U+3000 counts as a blank to trim, just like an ASCII space.
        QTest::newRow("ideographic space first") << QStringLiteral("\u30002024/1/5 9:07") << QDateTime(QDate(2024, 1, 5), QTime(9, 7));
        // Blanks alone give nothing, like the empty row, so trimming happens before the emptiness
        // test.
        QTest::newRow("blanks only") << QStringLiteral("   ") << QDateTime();
    }
    void readsBoardTimes()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const QDateTime now(QDate(2026, 12, 15), QTime(9, 30));
        const auto got = parsePomeloPostedAt(text, now);
        // A row expecting nothing returns early, so `got` is never dereferenced when it is empty.
        if (!expected.isValid()) {
            QVERIFY(!got);
            return;
        }
        QVERIFY(got);
        QCOMPARE(*got, expected);
    }

    // A relative text counts back from when it was fetched, not from now.
    void resolvesRelativeTextsAgainstTheFetch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime fetched(QDate(2026, 12, 1), QTime(12, 0));
        // 12:00 minus 16 minutes gives 11:44 on the same day.
        QTest::newRow("minutes") << QStringLiteral("16分前") << fetched.addSecs(-16 * 60);
        // Blanks on both sides are trimmed first, so 3時間前 resolves to 09:00.
        QTest::newRow("hours, blanks around") << QStringLiteral(" 3時間前 ") << fetched.addSecs(-3 * 3600);
        // Days go through addDays, giving 2026-11-29 12:00.
        QTest::newRow("days") << QStringLiteral("2日前") << fetched.addDays(-2);
        QTest::newRow("seconds") << QStringLiteral("40秒前") << fetched.addSecs(-40);
        // A relative form that is not understood resolves to the fetch time itself.
        QTest::newRow("unknown relative") << QStringLiteral("ちょっと前") << fetched;
        // An absolute text ignores the fetch time and drops its seconds.
        QTest::newRow("absolute") << QStringLiteral("2026/11/30 08:15:00") << QDateTime(QDate(2026, 11, 30), QTime(8, 15));
    }
    void resolvesRelativeTextsAgainstTheFetch()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const QDateTime fetched(QDate(2026, 12, 1), QTime(12, 0));
        // Both sides are optionals, so an empty result fails against the wrapped expectation.
        QCOMPARE(resolvePostedAt(text, fetched), std::optional<QDateTime>(expected));
    }

    void showsRelativeTextsAsOfNow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("shown");
        const QDateTime fetched(QDate(2026, 12, 1), QTime(12, 0));
        // At the fetch moment the post is 16 minutes old, so the text is unchanged.
        QTest::newRow("just fetched") << QStringLiteral("16分前") << fetched << QStringLiteral("16分前");
        // Posted 11:44 and now 13:00 is 76 minutes, which is shown in whole hours as 1時間前.
        QTest::newRow("an hour on") << QStringLiteral("16分前") << fetched.addSecs(3600) << QStringLiteral("1時間前");
        // Three days on, the relative text turns into the zero-padded resolved date, 11:44 on
        // 12/01.
        QTest::newRow("days on: the date") << QStringLiteral("16分前") << fetched.addDays(3) << QStringLiteral("2026/12/01 11:44");
        // Absolute texts are kept exactly as stored, seconds included, and are not reformatted.
        QTest::newRow("absolute kept") << QStringLiteral("2026/11/30 08:15:00") << fetched.addDays(3)
                                       << QStringLiteral("2026/11/30 08:15:00");
    }
    void showsRelativeTextsAsOfNow()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, now);
        QFETCH(QString, shown);
        const QDateTime fetched(QDate(2026, 12, 1), QTime(12, 0));
        QCOMPARE(postedAtForDisplay(text, fetched, now), shown);
        // With no fetch time there is nothing to count from, so the stored text comes back
        // unchanged.
        QCOMPARE(postedAtForDisplay(text, std::nullopt, now), text); // no fetch time: as stored
    }
};

QTEST_GUILESS_MAIN(TestPostedAt)
#include "test_postedat.moc"
