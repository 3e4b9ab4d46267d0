// The archive search's text rules: what meets what after normalisation,
// how typed text becomes words, and where matches lie in the original.
#include "core/archivetext.h"

#include <QtTest>

using namespace archivetext;

// QtTest runs each private slot as a test, and a slot ending in _data fills the rows that the slot
// of the same name then reads with QFETCH.
class TestArchiveText : public QObject {
    Q_OBJECT
private slots:
    // Each row gives two spellings that must normalise alike: fullwidth Latin and digits meet
    // ASCII, upper case meets lower, halfwidth katakana meets fullwidth even when ﾞ follows as a
    // separate character, and か followed by combining U+3099 meets the precomposed が.
    void normalisesWidthCaseAndKana_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("fullwidth latin") << QStringLiteral("ＡＢＣ") << QStringLiteral("abc");
        QTest::newRow("case") << QStringLiteral("Lumie") << QStringLiteral("LUMIE");
        QTest::newRow("halfwidth katakana") << QStringLiteral("ｶﾀｶﾅ") << QStringLiteral("カタカナ");
        QTest::newRow("halfwidth voiced") << QStringLiteral("ｶﾞｲﾄﾞ") << QStringLiteral("ガイド");
        QTest::newRow("combining voiced mark") << QStringLiteral("か\u3099") << QStringLiteral("が");
        QTest::newRow("fullwidth digits") << QStringLiteral("１２３") << QStringLiteral("123");
    }
    void normalisesWidthCaseAndKana()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        // Both sides go through normalise, so the row holds whatever the exact normal form is, as
        // long as the two meet.
        QCOMPARE(normalise(a), normalise(b));
    }

    // The rows show that parseQuery trims, splits on ASCII and ideographic spaces, and folds as
    // normalise does. It keeps a repeated word once and leaves quotes, NEAR, colons and stars as
    // plain words. Input of spaces alone gives no words.
    void parsesTypedTextIntoWords_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("trimmed, split, folded") << QStringLiteral("  猫　ＡＢＣ  爪切り ") << QStringList{QStringLiteral("猫"), QStringLiteral("abc"), QStringLiteral("爪切り")};
        QTest::newRow("repeated word once") << QStringLiteral("猫 猫") << QStringList{QStringLiteral("猫")};
        QTest::newRow("syntax stays text") << QStringLiteral("\"a\" NEAR(b) body:c *") << QStringList{QStringLiteral("\"a\""), QStringLiteral("near(b)"), QStringLiteral("body:c"), QStringLiteral("*")};
        QTest::newRow("only spaces") << QStringLiteral("   ") << QStringList{};
    }
    void parsesTypedTextIntoWords()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, words);
        QCOMPARE(parseQuery(typed).words, words);
    }

    // A query of exactly maxQueryLength characters is kept whole, while ten more cut the single
    // word to maxQueryLength and set truncated. In the emoji case the text is maxQueryLength minus
    // one a's plus a two-unit emoji, so the cut falls inside the surrogate pair and must not keep
    // the high half.
    void cutsLongQueriesWithANote()
    {
        const Query shortOne = parseQuery(QString(maxQueryLength, QLatin1Char('a')));
        QVERIFY(!shortOne.truncated);
        const Query longOne = parseQuery(QString(maxQueryLength + 10, QLatin1Char('a')));
        QVERIFY(longOne.truncated);
        QCOMPARE(longOne.words.first().size(), maxQueryLength);
        // Never half of an emoji.
        const Query emoji = parseQuery(QString(maxQueryLength - 1, QLatin1Char('a')) + QStringLiteral("😀"));
        QVERIFY(emoji.truncated);
        QVERIFY(!emoji.words.first().back().isHighSurrogate());
    }

    void buildsExpressionsFromTokensOnly()
    {
        // No typed character reaches the expression as syntax: the only
        // quotes are the ones around each phrase.
        const QStringList words = parseQuery(QStringLiteral("\"x\" a*b ( : 猫")).words;
        const QString pairs = pairExpression(words);
        const QString chars = charExpression(words);
        QCOMPARE(pairs.count(QLatin1Char('"')), 4); // two phrases of two or more characters
        QCOMPARE(chars.count(QLatin1Char('"')), 6); // "(", ":" and 猫
        // The AND joins are removed first, so any star, parenthesis or colon still present would
        // have come from the typed text.
        for (const QString &e : {pairs, chars}) {
            const QString withoutJoins = QString(e).remove(QStringLiteral(" AND "));
            QVERIFY2(!withoutJoins.contains(QLatin1Char('*')) && !withoutJoins.contains(QLatin1Char('('))
                         && !withoutJoins.contains(QLatin1Char(':')),
                     qPrintable(e));
        }
    }

    // pairTokens of "ab cd" gives each run's overlapping pairs plus its last character alone, and
    // no "bc" across the space. charTokens of "baab" gives each character once, as "a b".
    void tokensKeepRunsApart()
    {
        // A word never spans white space: no pair joins the end of one run to the next.
        const QString tokens = pairTokens(normalise(QStringLiteral("ab cd")));
        QCOMPARE(tokens, QStringLiteral("ab b cd d"));
        QCOMPARE(charTokens(normalise(QStringLiteral("baab"))), QStringLiteral("a b"));
    }

    // The ranges are UTF-16 offsets into the original text, with exclusive ends. "ＡＢＣとabc" matches
    // at 0–3 and 4–7. ｶﾞｲﾄﾞ takes five units (2–7) for three normalised characters. 猫の (0–2) and
    // の爪 (1–3) overlap and merge into 0–3. The emoji spans 3–5, and the line break stops 爪切り from
    // matching at all.
    void findsMatchesInTheOriginalText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QList<int>>("ranges"); // from, to pairs
        QTest::newRow("width and case") << QStringLiteral("ＡＢＣとabc") << QStringList{QStringLiteral("abc")} << QList<int>{0, 3, 4, 7};
        QTest::newRow("halfwidth kana") << QStringLiteral("このｶﾞｲﾄﾞ本") << QStringList{QStringLiteral("ガイド")} << QList<int>{2, 7};
        QTest::newRow("two words, merged overlap") << QStringLiteral("猫の爪切り") << QStringList{QStringLiteral("猫の"), QStringLiteral("の爪")} << QList<int>{0, 3};
        QTest::newRow("emoji") << QStringLiteral("今日も😀です") << QStringList{QStringLiteral("😀")} << QList<int>{3, 5};
        QTest::newRow("not across a line break") << QStringLiteral("爪\n切り") << QStringList{QStringLiteral("爪切り")} << QList<int>{};
    }
    void findsMatchesInTheOriginalText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QFETCH(QList<int>, ranges);
        QList<int> flat;
        // Each match is a from/to pair; flattening them lets one QCOMPARE check both the order and
        // the count.
        for (const auto &[from, to] : findMatches(text, words))
            flat << from << to;
        QCOMPARE(flat, ranges);
    }

    void snippetCentresTheFirstMatchAndMarksIt()
    {
        // The 60 characters before the match and 200 after force an ellipsis at both ends, and the
        // newline inside the window must not reach the snippet.
        const QString body = QString(60, QChar(u'あ')) + QStringLiteral("猫の爪切り\nは大変") + QString(200, QChar(u'い'));
        const Snippet s = snippet(body, {QStringLiteral("爪切り")});
        QVERIFY(s.text.startsWith(QStringLiteral("…")));
        QVERIFY(s.text.endsWith(QStringLiteral("…")));
        QVERIFY(!s.text.contains(QLatin1Char('\n')));
        QCOMPARE(s.marks.size(), 1);
        // The mark's offsets index the snippet's own text, not the body, and select exactly 爪切り.
        QCOMPARE(s.text.mid(s.marks[0].first, s.marks[0].second - s.marks[0].first), QStringLiteral("爪切り"));
    }
};

// QTEST_APPLESS_MAIN runs the tests without creating any application object.
QTEST_APPLESS_MAIN(TestArchiveText)
#include "test_archivetext.moc"
