/*
 * Checks the rule that decides which addresses count as web addresses. Only http or https (any
 * case) with a non-empty host passes, after surrounding blanks are trimmed. The three entry points
 * must agree on every row: isWebUrl on text, webUrl returning an invalid QUrl on refusal, and
 * isWebUrl on a QUrl.
 */
#include "core/weburl.h"

#include <QtTest>

// Every address from the board, a file or the user passes this one rule
// before it is loaded or handed to the browser.
class TestWebUrl : public QObject {
    Q_OBJECT
private slots:
    void acceptsOnlyWebAddressesWithAHost_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("web");
        QTest::newRow("https") << QStringLiteral("https://ex.jp/a?b=1") << true;
        // A trailing ideographic full stop is part of the path and does not cause rejection.
        QTest::newRow("http with full stop") << QStringLiteral("http://ex.jp/a。") << true;
        QTest::newRow("upper-case scheme") << QStringLiteral("HTTPS://ex.jp") << true;
        QTest::newRow("surrounding spaces") << QStringLiteral("  https://ex.jp/x  ") << true;
        // Non-ASCII hosts and paths are accepted.
        QTest::newRow("IDN host") << QStringLiteral("https://例え.jp/パス") << true;
        QTest::newRow("port and user") << QStringLiteral("http://u@127.0.0.1:8080/p") << true;
        // Schemes other than http and https are refused, whatever their letter case.
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("javascript, mixed case") << QStringLiteral("JavaScript:alert(1)") << false;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("data") << QStringLiteral("data:text/html,<script>x</script>") << false;
        QTest::newRow("ftp") << QStringLiteral("ftp://ex.jp") << false;
        // A scheme with an empty host is refused, even when a path follows.
        QTest::newRow("no host") << QStringLiteral("https://") << false;
        QTest::newRow("no host, path") << QStringLiteral("http:///x.png") << false;
        QTest::newRow("space in host") << QStringLiteral("https://ex ample.jp/") << false;
        // Relative and scheme-relative forms have no scheme, so they are refused.
        QTest::newRow("relative") << QStringLiteral("/img/t/1.jpg") << false;
        QTest::newRow("scheme-relative") << QStringLiteral("//ex.jp/a") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void acceptsOnlyWebAddressesWithAHost()
    {
        QFETCH(QString, text);
        QFETCH(bool, web);
        QCOMPARE(isWebUrl(text), web);
        QCOMPARE(webUrl(text).isValid(), web);
        // The QUrl overload never sees the raw text, so the row is trimmed here to match what the
        // text overloads do.
        QCOMPARE(isWebUrl(QUrl(text.trimmed())), web);
    }

    void keepsTheAddressItAccepts()
    {
        // The accepted address comes back trimmed but otherwise unchanged, query included.
        QCOMPARE(webUrl(QStringLiteral(" https://ex.jp/a?b=1 ")), QUrl(QStringLiteral("https://ex.jp/a?b=1")));
        // The host keeps its Unicode form when read back.
        QCOMPARE(webUrl(QStringLiteral("https://例え.jp/")).host(), QStringLiteral("例え.jp"));
    }
};

QTEST_GUILESS_MAIN(TestWebUrl)
#include "test_weburl.moc"
