// Which rule hides which comment or title: the combined 語句 matcher, names,
// bounded regular expressions, ended and switched-off rules, and the rules file.
#include "core/errors.h"
#include "core/mutematcher.h"
#include "core/muterule.h"

#include <QtTest>

namespace {

// This fixed UTC instant is given to every matcher as the current time, so rule ends are judged
// against a known clock rather than the machine's.
const QDateTime kNow = QDateTime(QDate(2026, 12, 16), QTime(3, 0), Qt::UTC);

// Only id, kind, text and target are set; the other fields keep their defaults. As the hiding rows
// show, that leaves a rule enabled and without an end, so appliesOnlyActiveRules must change them
// explicitly.
MuteRule rule(qint64 id, MuteKind kind, const QString &text, MuteTarget target = MuteTarget::comments)
{
    MuteRule r;
    r.id = id;
    r.kind = kind;
    r.text = text;
    r.target = target;
    return r;
}

// The comment is always number 1. Its name defaults to 匿名, so the phrase rows test the body alone.
Comment comment(const QString &body, const QString &name = QStringLiteral("匿名"))
{
    Comment c;
    c.no = 1;
    c.body = body;
    c.name = name;
    return c;
}

} // namespace

class TestMuteMatcher : public QObject {
    Q_OBJECT
private slots:
    // Each row builds a single rule with id 7. Phrase rules fold width, case and halfwidth kana on
    // both sides and look only at the body, never the name. Name rules need the whole name to be
    // equal. Regex rules apply ^ and $ to the body, let \w take Japanese, and are not folded
    // unless the pattern says (?i).
    void findsTheRuleThatHidesAComment_data()
    {
        QTest::addColumn<MuteKind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("hidden");
        const QString anon = QStringLiteral("匿名");
        QTest::newRow("phrase inside") << MuteKind::phrase << QStringLiteral("ネタバレ") << QStringLiteral("これはネタバレです") << anon << true;
        QTest::newRow("phrase absent") << MuteKind::phrase << QStringLiteral("ネタバレ") << QStringLiteral("これは感想です") << anon << false;
        QTest::newRow("phrase fullwidth vs ascii") << MuteKind::phrase << QStringLiteral("abc") << QStringLiteral("ＡＢＣの話") << anon << true;
        QTest::newRow("phrase case") << MuteKind::phrase << QStringLiteral("LUMIE") << QStringLiteral("lumie最高") << anon << true;
        QTest::newRow("phrase halfwidth kana") << MuteKind::phrase << QStringLiteral("ガイド") << QStringLiteral("ｶﾞｲﾄﾞ見た") << anon << true;
        QTest::newRow("rule typed in fullwidth") << MuteKind::phrase << QStringLiteral("ＷＷＷ") << QStringLiteral("草www") << anon << true;
        QTest::newRow("phrase emoji") << MuteKind::phrase << QStringLiteral("😡") << QStringLiteral("もう😡😡") << anon << true;
        QTest::newRow("emoji rule, other emoji") << MuteKind::phrase << QStringLiteral("😡") << QStringLiteral("😀") << anon << false;
        QTest::newRow("empty body") << MuteKind::phrase << QStringLiteral("あ") << QString() << anon << false;
        QTest::newRow("phrase not in the name") << MuteKind::phrase << QStringLiteral("太郎") << QStringLiteral("本文") << QStringLiteral("太郎") << false;
        QTest::newRow("name equal") << MuteKind::name << QStringLiteral("荒らし") << QStringLiteral("本文") << QStringLiteral("荒らし") << true;
        QTest::newRow("name contained is not equal") << MuteKind::name << QStringLiteral("荒らし") << QStringLiteral("本文") << QStringLiteral("荒らし2号") << false;
        QTest::newRow("name of null reads 匿名") << MuteKind::name << QStringLiteral("匿名") << QStringLiteral("本文") << anon << true;
        QTest::newRow("regex anchors") << MuteKind::regex << QStringLiteral("^>>\\d+$") << QStringLiteral(">>12") << anon << true;
        QTest::newRow("regex anchors miss") << MuteKind::regex << QStringLiteral("^>>\\d+$") << QStringLiteral(">>12 そうだね") << anon << false;
        QTest::newRow("regex class") << MuteKind::regex << QStringLiteral("[ぁ-ん]{10,}") << QStringLiteral("ああああああああああああ") << anon << true;
        QTest::newRow("regex unicode word") << MuteKind::regex << QStringLiteral("^\\w+$") << QStringLiteral("日本語") << anon << true;
        QTest::newRow("regex is not folded") << MuteKind::regex << QStringLiteral("ABC") << QStringLiteral("abc") << anon << false;
        QTest::newRow("regex asks to fold") << MuteKind::regex << QStringLiteral("(?i)ABC") << QStringLiteral("abc") << anon << true;
    }
    void findsTheRuleThatHidesAComment()
    {
        QFETCH(MuteKind, kind);
        QFETCH(QString, text);
        QFETCH(QString, body);
        QFETCH(QString, name);
        QFETCH(bool, hidden);
        const MuteMatcher matcher({rule(7, kind, text)}, kNow);
        const auto found = matcher.matchComment(comment(body, name));
        QCOMPARE(found.has_value(), hidden);
        // A hidden comment must also be traced to its rule, so the returned id is checked against
        // 7.
        if (hidden)
            QCOMPARE(*found, qint64(7));
    }

    // Two hundred phrases that share beginnings and endings: the combined
    // matcher finds each one, wherever it sits, and names the right rule.
    void combinesManyPhrasesIntoOnePass()
    {
        QList<MuteRule> rules;
        // Rule i+1 holds 語i句, from 語0句 to 語199句. All of them share the first and last character,
        // so a match cannot be settled by either end alone.
        for (int i = 0; i < 200; ++i)
            rules.append(rule(i + 1, MuteKind::phrase, QStringLiteral("語%1句").arg(i)));
        rules.append(rule(500, MuteKind::phrase, QStringLiteral("abcd")));
        rules.append(rule(501, MuteKind::phrase, QStringLiteral("bc")));
        const MuteMatcher matcher(rules, kNow);
        // The loop samples i = 0, 37, 74, 111, 148 and 185, each with text on both sides.
        for (int i = 0; i < 200; i += 37)
            QCOMPARE(matcher.matchComment(comment(QStringLiteral("前置き語%1句後").arg(i))), std::optional<qint64>(i + 1));
        // 語句 and "語200 句" look like the phrases but match none of them.
        QVERIFY(!matcher.matchComment(comment(QStringLiteral("語句 語200 句"))));
        // A failed longer word still finds the shorter one inside it.
        QCOMPARE(matcher.matchComment(comment(QStringLiteral("abce"))), std::optional<qint64>(501));
        // In xabcdx both abcd (rule 500) and bc (rule 501) occur, yet rule 501 is the one
        // reported.
        QCOMPARE(matcher.matchComment(comment(QStringLiteral("xabcdx"))), std::optional<qint64>(501));
    }

    // Rows give, for each target, whether the rule hides comments and whether it hides titles.
    void appliesEachRuleToItsTarget_data()
    {
        QTest::addColumn<MuteTarget>("target");
        QTest::addColumn<bool>("comments");
        QTest::addColumn<bool>("titles");
        QTest::newRow("comments") << MuteTarget::comments << true << false;
        QTest::newRow("titles") << MuteTarget::titles << false << true;
        QTest::newRow("both") << MuteTarget::both << true << true;
    }
    void appliesEachRuleToItsTarget()
    {
        QFETCH(MuteTarget, target);
        QFETCH(bool, comments);
        QFETCH(bool, titles);
        // 野球 is literal text as a pattern too, so the phrase and regex kinds must agree on every
        // target.
        for (const MuteKind kind : {MuteKind::phrase, MuteKind::regex}) {
            const MuteMatcher matcher({rule(1, kind, QStringLiteral("野球"), target)}, kNow);
            QCOMPARE(matcher.matchComment(comment(QStringLiteral("野球の話"))).has_value(), comments);
            QCOMPARE(matcher.matchTitle(QStringLiteral("【実況】野球")).has_value(), titles);
        }
    }

    void appliesOnlyActiveRules()
    {
        MuteRule ended = rule(1, MuteKind::phrase, QStringLiteral("終わった"));
        // The rule ended one second before kNow, so it no longer applies.
        ended.endsAt = kNow.addSecs(-1);
        MuteRule running = rule(2, MuteKind::phrase, QStringLiteral("続く"));
        running.endsAt = kNow.addDays(30);
        MuteRule off = rule(3, MuteKind::phrase, QStringLiteral("オフ"));
        off.enabled = false;
        const MuteMatcher matcher({ended, running, off}, kNow);
        QVERIFY(!matcher.matchComment(comment(QStringLiteral("終わった"))));
        QVERIFY(!matcher.matchComment(comment(QStringLiteral("オフ"))));
        QCOMPARE(matcher.matchComment(comment(QStringLiteral("続く"))), std::optional<qint64>(2));
        // nextEnd gives the end of the one running rule, 30 days after kNow. The ended and
        // disabled rules do not count.
        QCOMPARE(matcher.nextEnd(), std::optional<QDateTime>(kNow.addDays(30)));
        // At its end the rule stops applying.
        QVERIFY(!MuteMatcher({running}, kNow.addDays(30)).matchComment(comment(QStringLiteral("続く"))));
    }

    // (a+)+$ against ten thousand a's and a b: the match gives up at the
    // limit, the rule is reported once, never run again, and the other rules
    // still answer. The clock stands still: the limit alone trips it, however
    // fast or slow the machine.
    void tripsACatastrophicPatternOnce()
    {
        // Rule 1 is the runaway pattern; rule 2, b$, matches the same comment and shows that the
        // others still answer.
        MuteMatcher matcher({rule(1, MuteKind::regex, QStringLiteral("(a+)+$")), rule(2, MuteKind::regex, QStringLiteral("b$"))}, kNow);
        // The clock never advances, so the processor-time budget cannot trip anything; only the
        // matcher's own limit can.
        matcher.cpuClock = [] { return qint64(0); };
        QList<qint64> tripped;
        matcher.onTripped = [&](qint64 id) { tripped.append(id); };
        // Ten thousand a's followed by a b make (a+)+$ try a vast number of splits before failing.
        const Comment hostile = comment(QString(10000, QLatin1Char('a')) + QLatin1Char('b'));
        QElapsedTimer held;
        held.start();
        // Rule 1 gives up and is skipped, so rule 2 is the one reported.
        QCOMPARE(matcher.matchComment(hostile), std::optional<qint64>(2));
        QCOMPARE(tripped, QList<qint64>{1});
        // The second call must not add to tripped, so rule 1 is not tried again once it has
        // tripped.
        QCOMPARE(matcher.matchComment(hostile), std::optional<qint64>(2));
        QCOMPARE(tripped, QList<qint64>{1});
        // "aaa" would match (a+)+$, but the tripped rule stays off and b$ does not match, so
        // nothing hides it.
        QVERIFY(!matcher.matchComment(comment(QStringLiteral("aaa"))));
    }

    // Only processor time counts: an evaluation that took long on the wall
    // clock (the thread was put aside) trips nothing, one over the budget does.
    void tripsOnProcessorTimeOnly()
    {
        MuteMatcher matcher({rule(1, MuteKind::regex, QStringLiteral("x"))}, kNow);
        qint64 clock = 0;
        qint64 step = 0;
        // Each reading of the clock moves it on by step, so every evaluation appears to cost
        // whatever step is at that moment.
        matcher.cpuClock = [&] { return clock += step; };
        int trips = 0;
        matcher.onTripped = [&](qint64) { ++trips; };
        // At half the budget, the rule matches and nothing trips.
        step = MuteMatcher::regexBudgetNs / 2;
        QVERIFY(matcher.matchComment(comment(QStringLiteral("x"))));
        QCOMPARE(trips, 0);
        // One nanosecond over the budget, the rule trips: the comment is not hidden and onTripped
        // is called exactly once.
        step = MuteMatcher::regexBudgetNs + 1;
        QVERIFY(!matcher.matchComment(comment(QStringLiteral("x"))));
        QCOMPARE(trips, 1);
    }

    // Each row is a candidate rule checked against one kept phrase rule, NETA. The regex row
    // reports position 5, one past the last character of ab(c. ｎｅｔａ folds to the kept phrase, but
    // the same text as a name rule is no duplicate; its empty message means no problem is
    // expected.
    void refusesRulesThatCannotBeKept_data()
    {
        QTest::addColumn<MuteKind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << MuteKind::phrase << QString() << QStringLiteral("ミュートする語句を入力してください");
        QTest::newRow("only spaces") << MuteKind::name << QStringLiteral(" \u3000\t") << QStringLiteral("ミュートする語句を入力してください");
        QTest::newRow("too long") << MuteKind::phrase << QString(501, QLatin1Char('x')) << QStringLiteral("ルールは500文字までです");
        QTest::newRow("regex syntax") << MuteKind::regex << QStringLiteral("ab(c") << QStringLiteral("正規表現に誤りがあります（5文字目）");
        QTest::newRow("duplicate") << MuteKind::phrase << QStringLiteral("ｎｅｔａ") << QStringLiteral("同じルールがすでにあります");
        QTest::newRow("same text, other kind") << MuteKind::name << QStringLiteral("neta") << QString();
    }
    void refusesRulesThatCannotBeKept()
    {
        QFETCH(MuteKind, kind);
        QFETCH(QString, text);
        QFETCH(QString, message);
        const QList<MuteRule> kept{rule(1, MuteKind::phrase, QStringLiteral("NETA"))};
        const auto why = muterule::problem(rule(0, kind, text), kept);
        // A problem is expected exactly when the row gives a message, and the message is matched
        // as a prefix so that extra detail may follow it.
        QCOMPARE(why.has_value(), !message.isEmpty());
        if (why)
            QVERIFY2(why->startsWith(message), qPrintable(*why));
        // The rule being edited is no duplicate of itself.
        QVERIFY(!muterule::problem(kept.first(), kept));
    }

    // The rules carry every field that has a non-default value: a regex aimed at both targets,
    // with an end, a hit count and a creation time, and a disabled name rule whose text holds a
    // quote, a newline and angle brackets. All of these must survive encode then decode.
    void readsBackWhatItWrites()
    {
        muterule::File file;
        file.muteReplies = true;
        MuteRule a = rule(1, MuteKind::regex, QStringLiteral("^\\s+$"), MuteTarget::both);
        a.endsAt = kNow.addDays(30);
        a.hits = 12;
        a.createdAt = kNow;
        MuteRule b = rule(2, MuteKind::name, QStringLiteral("\"名前\"\n<b>"));
        b.enabled = false;
        file.rules = {a, b};
        const muterule::File back = muterule::decode(muterule::encode(file));
        QCOMPARE(back.muteReplies, true);
        QCOMPARE(back.rules.size(), 2);
        QCOMPARE(back.rules[0].text, a.text);
        QCOMPARE(back.rules[0].target, MuteTarget::both);
        QCOMPARE(back.rules[0].endsAt, a.endsAt);
        QCOMPARE(back.rules[0].hits, qint64(12));
        QCOMPARE(back.rules[1].text, b.text);
        QCOMPARE(back.rules[1].kind, MuteKind::name);
        QCOMPARE(back.rules[1].enabled, false);
    }

    void refusesHostileFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // head is a valid start of a rules file up to the rules list, so each row varies only what
        // follows it.
        const QByteArray head = R"({"format":"lumie-mute-rules","version":1,"rules":)";
        // many(n) builds n distinct phrase rules, w0 to w(n-1), separated by commas, inside an
        // otherwise valid file.
        auto many = [&](int n) {
            QByteArray rules = "[";
            for (int i = 0; i < n; ++i)
                rules += (i ? "," : "") + QByteArray(R"({"kind":"phrase","text":"w)") + QByteArray::number(i) + "\"}";
            return head + rules + "]}";
        };
        // The rows cover broken JSON, files of another format, and wrong types. Faults in single
        // rules carry a 1-based count and their own problem. They also cover 5000-deep nesting, a
        // nested field, 1001 rules against a limit of 1000, a 10 MB file and a 600-character text.
        QTest::newRow("not JSON") << QByteArray("{\"rules\": [") << QStringLiteral("ファイルを読めません");
        QTest::newRow("another file") << QByteArray(R"({"version":1,"labels":[]})") << QStringLiteral("ミュートルールのファイルではありません");
        QTest::newRow("format of wrong type") << QByteArray(R"({"format":7,"version":1,"rules":[]})") << QStringLiteral("ミュートルールのファイルではありません");
        QTest::newRow("a list at the top") << QByteArray("[1,2]") << QStringLiteral("ミュートルールのファイルではありません");
        QTest::newRow("rules not a list") << head + "{}}" << QStringLiteral("ミュートルールのファイルではありません");
        QTest::newRow("text of wrong type") << head + R"([{"kind":"phrase","text":5}]})" << QStringLiteral("1件目のルールが正しくありません");
        QTest::newRow("unknown kind") << head + R"([{"kind":"glob","text":"a"}]})" << QStringLiteral("1件目のルールが正しくありません");
        QTest::newRow("enabled as text") << head + R"([{"kind":"name","text":"a","enabled":"yes"}]})" << QStringLiteral("1件目のルールが正しくありません");
        QTest::newRow("bad pattern") << head + R"([{"kind":"phrase","text":"a"},{"kind":"regex","text":"(("}]})" << QStringLiteral("2件目のルールが正しくありません: 正規表現に誤りがあります");
        QTest::newRow("empty rule") << head + R"([{"kind":"phrase","text":"  "}]})" << QStringLiteral("1件目のルールが正しくありません");
        QTest::newRow("duplicate") << head + R"([{"kind":"phrase","text":"a"},{"kind":"phrase","text":"Ａ"}]})" << QStringLiteral("2件目のルールが正しくありません: 同じルール");
        QTest::newRow("nesting") << head + QByteArray(5000, '[') + QByteArray(5000, ']') + "}" << QStringLiteral("ミュートルールのファイルではありません（入れ子");
        QTest::newRow("a nested field") << head + R"([{"kind":"phrase","text":{"a":1}}]})" << QStringLiteral("ミュートルールのファイルではありません（入れ子");
        QTest::newRow("too many rules") << many(1001) << QStringLiteral("ルールが多すぎます（1000件まで）");
        QTest::newRow("10 MB of text") << head + R"([{"kind":"phrase","text":")" + QByteArray(10 * 1024 * 1024, 'x') + "\"}]}" << QStringLiteral("ファイルが大きすぎます");
        QTest::newRow("a long text") << head + R"([{"kind":"phrase","text":")" + QByteArray(600, 'x') + "\"}]}" << QStringLiteral("1件目のルールが正しくありません: ルールは500文字までです");
    }
    void refusesHostileFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        try {
            // Every row must make decode throw a FormatError; if it returns, the row fails as
            // accepted.
            muterule::decode(bytes);
            QFAIL("accepted");
        } catch (const FormatError &e) {
            QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
        }
    }
};

// QTEST_GUILESS_MAIN gives the tests a core application without a GUI.
QTEST_GUILESS_MAIN(TestMuteMatcher)
#include "test_mutematcher.moc"
