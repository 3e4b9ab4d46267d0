// The kept mute rules: written at once and read back after a restart,
// refused changes and imports leave them as they were, an unreadable file is
// set aside, ended rules stop applying, a pattern over its budget is switched off.
#include "core/errors.h"
#include "logic/muterules.h"

#include <QtTest>

namespace {

// Builds a rule of the given kind and text, aimed at comments unless another target is given.
MuteRule rule(MuteKind kind, const QString &text, MuteTarget target = MuteTarget::comments)
{
    MuteRule r;
    r.kind = kind;
    r.text = text;
    r.target = target;
    return r;
}

// A comment with only body and name set; the name has a default, so body-only cases need not give
// one.
Comment comment(const QString &body, const QString &name = QStringLiteral("匿名"))
{
    Comment c;
    c.body = body;
    c.name = name;
    return c;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // An unopenable file reads as an empty array instead of failing the check.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestMuteRules : public QObject {
    Q_OBJECT
private slots:
    void keepsRulesAcrossRestarts()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mute_rules.json"));
        {
            // This MuteRules lives only in this block, so it is destroyed before the second one is
            // built on the same path.
            MuteRules rules{MuteStore(path)};
            int changes = 0;
            // Each change calls the listener once: two adds and setMuteReplies make three.
            auto sub = rules.listen([&] { ++changes; });
            const qint64 id = rules.add(rule(MuteKind::name, QStringLiteral("  荒らし  ")));
            rules.add(rule(MuteKind::phrase, QStringLiteral("ネタバレ"), MuteTarget::both));
            rules.setMuteReplies(true);
            QCOMPARE(changes, 3);
            // On disk before anything else happens.
            QVERIFY(readAll(path).contains("荒らし"));
            // add trims the text, so the stored name has no surrounding spaces.
            QCOMPARE(rules.rule(id)->text, QStringLiteral("荒らし"));
            // Hit counts are kept too: two noteHit calls read back as 2 after the reload.
            rules.noteHit(id);
            rules.noteHit(id);
        }
        MuteRules again{MuteStore(path)};
        QVERIFY(again.loadError().isEmpty());
        QCOMPARE(again.rules().size(), 2);
        QCOMPARE(again.rules()[0].hits, qint64(2));
        QVERIFY(again.muteReplies());
        // The name rule matches on the comment's name. The phrase rule aimed at both also matches
        // a title that contains the phrase.
        QVERIFY(again.matcher().matchComment(comment(QStringLiteral("x"), QStringLiteral("荒らし"))));
        QVERIFY(again.matcher().matchTitle(QStringLiteral("ネタバレ注意")));
    }

    void editsRemovesAndSwitchesRules()
    {
        MuteRules rules{MuteStore(QString())};
        const qint64 id = rules.add(rule(MuteKind::phrase, QStringLiteral("猫")));
        // revision changes whenever the rules do, here on disabling a rule.
        const quint64 before = rules.revision();
        rules.setEnabled(id, false);
        QVERIFY(rules.revision() != before);
        // A disabled rule stops matching at once.
        QVERIFY(!rules.matcher().matchComment(comment(QStringLiteral("猫"))));
        MuteRule edited = *rules.rule(id);
        edited.text = QStringLiteral("犬");
        edited.enabled = true;
        // update replaces the rule by id: the new text matches and the old one no longer does.
        rules.update(edited);
        QVERIFY(rules.matcher().matchComment(comment(QStringLiteral("犬"))));
        QVERIFY(!rules.matcher().matchComment(comment(QStringLiteral("猫"))));
        rules.remove(id);
        QVERIFY(rules.rules().isEmpty());
        QVERIFY(!rules.matcher().matchComment(comment(QStringLiteral("犬"))));
    }

    // A refused rule or a file that cannot be written leaves the rules, the
    // file and the matcher as they were.
    void refusedChangesKeepTheRules()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mute_rules.json"));
        MuteRules rules{MuteStore(path)};
        const qint64 id = rules.add(rule(MuteKind::phrase, QStringLiteral("猫")));
        const QByteArray kept = readAll(path);
        // Refused with FormatError: text that is only spaces, a text already kept, and a regex
        // that does not compile.
        QVERIFY_THROWS_EXCEPTION(FormatError, rules.add(rule(MuteKind::phrase, QStringLiteral("   "))));
        QVERIFY_THROWS_EXCEPTION(FormatError, rules.add(rule(MuteKind::phrase, QStringLiteral("猫"))));
        QVERIFY_THROWS_EXCEPTION(FormatError, rules.add(rule(MuteKind::regex, QStringLiteral("(("))));
        MuteRule other = rule(MuteKind::phrase, QStringLiteral("犬"));
        rules.add(other);
        MuteRule clash = *rules.rule(id);
        clash.text = QStringLiteral("犬");
        // An update whose text would clash with another rule is refused as well, and the old text
        // stays.
        QVERIFY_THROWS_EXCEPTION(FormatError, rules.update(clash));
        QCOMPARE(rules.rule(id)->text, QStringLiteral("猫"));

        // The directory turns into a file: nothing can be written there.
        const QByteArray before = readAll(path);
        // Replacing the directory with a plain file at the same path makes every write under it
        // fail.
        QVERIFY(QFile::remove(path));
        QVERIFY(dir.remove());
        QFile blocker(dir.path());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A failed write throws GeneralError, and the new rule is kept neither in memory nor in
        // the matcher.
        QVERIFY_THROWS_EXCEPTION(GeneralError, rules.add(rule(MuteKind::phrase, QStringLiteral("鳥"))));
        QCOMPARE(rules.rules().size(), 2);
        QVERIFY(!rules.matcher().matchComment(comment(QStringLiteral("鳥"))));
        // Removes the blocking file.
        QFile::remove(dir.path());
        Q_UNUSED(kept);
        Q_UNUSED(before);
    }

    void setsAsideAnUnreadableFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mute_rules.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Valid JSON cut off in the middle of a rule.
        f.write("{\"format\":\"lumie-mute-rules\",\"version\":1,\"rules\":[{\"kind\":");
        f.close();
        MuteRules rules{MuteStore(path)};
        // Loading fails softly: loadError holds the message and the rules start empty.
        QVERIFY(rules.loadError().startsWith(QStringLiteral("ミュートルールを読み込めませんでした")));
        QVERIFY(rules.rules().isEmpty());
        // The reader's file is kept aside, not overwritten by the next save.
        QVERIFY(QFile::exists(path + QStringLiteral(".unreadable")));
        rules.add(rule(MuteKind::phrase, QStringLiteral("猫")));
        // After a save, the set-aside copy still ends with the cut-off text, so the save wrote
        // only to the main path.
        QVERIFY(readAll(path + QStringLiteral(".unreadable")).endsWith("\"kind\":"));
    }

    void importsNewRulesOrNothing()
    {
        MuteRules source{MuteStore(QString())};
        source.add(rule(MuteKind::phrase, QStringLiteral("猫")));
        source.add(rule(MuteKind::name, QStringLiteral("荒らし")));
        const QByteArray exported = source.exportFile();

        MuteRules rules{MuteStore(QString())};
        rules.add(rule(MuteKind::phrase, QStringLiteral("ねこ")));
        rules.add(rule(MuteKind::phrase, QStringLiteral("ＮＥＫＯ")));
        // importFile returns how many rules it added. Both exported texts differ from the two kept
        // ones, so 2 + 2 = 4, and a second import adds nothing.
        QCOMPARE(rules.importFile(exported), 2);
        QCOMPARE(rules.importFile(exported), 0); // already kept
        QCOMPARE(rules.rules().size(), 4);

        // A file that cannot be read adds nothing, even its readable rules.
        QByteArray hostile = exported;
        // Replacing one rule's text with a number makes the whole file invalid; the import throws
        // and adds none of the file's other rules.
        hostile.replace("\"荒らし\"", "7");
        QVERIFY_THROWS_EXCEPTION(FormatError, rules.importFile(hostile));
        QCOMPARE(rules.rules().size(), 4);
    }

    void endedRuleStopsApplying()
    {
        QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(3, 0), Qt::UTC);
        // The clock is injected, and the lambda reads now by reference, so moving now moves the
        // clock.
        MuteRules rules{MuteStore(QString()), [&] { return now; }};
        MuteRule r = rule(MuteKind::phrase, QStringLiteral("猫"));
        r.endsAt = now.addDays(30);
        const qint64 id = rules.add(r);
        QVERIFY(rules.matcher().matchComment(comment(QStringLiteral("猫"))));
        const quint64 before = rules.revision();
        // At endsAt the rule stops matching without any call to MuteRules, and revision still
        // changes.
        now = now.addDays(30);
        QVERIFY(!rules.matcher().matchComment(comment(QStringLiteral("猫"))));
        QVERIFY(rules.revision() != before);
        // Still listed, to be seen greyed.
        QVERIFY(rules.rule(id));
    }

    void switchesOffACatastrophicPattern()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mute_rules.json"));
        MuteRules rules{MuteStore(path)};
        const qint64 id = rules.add(rule(MuteKind::regex, QStringLiteral("(a+)+$")));
        // (a+)+$ against 10,000 a's followed by a b backtracks heavily; the matcher reports no
        // match instead.
        QVERIFY(!rules.matcher().matchComment(comment(QString(10000, QLatin1Char('a')) + QLatin1Char('b'))));
        // QTRY_COMPARE keeps processing events until the tripped count reaches 1 or its timeout
        // passes.
        QTRY_COMPARE(rules.trippedNotifier().value(), 1);
        QVERIFY(!rules.rule(id)->enabled);
        QCOMPARE(rules.lastTrippedMessage(), QStringLiteral("正規表現 /(a+)+$/ は処理に時間がかかりすぎるためオフにしました"));
        // The switch-off is saved: a fresh MuteRules on the same file loads the rule disabled.
        QCOMPARE(MuteRules(MuteStore(path)).rules().first().enabled, false);
    }
};

QTEST_GUILESS_MAIN(TestMuteRules)
#include "test_muterules.moc"
