// A writer killed with SIGKILL at random moments: the database and the
// per-topic state file stay whole, every clip committed before the kill is
// there, and so is the last acknowledged per-topic value, round after round
// on the same files.
#include "storage/preferences.h"

#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#ifndef DURABILITY_WRITER
#error "DURABILITY_WRITER must name the writer program"
#endif

namespace {

struct Check {
    QString integrity;
    QSet<int> clips;
};

Check inspect(const QString &file, bool clips = true)
{
    Check out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next())
                out.integrity = q.value(0).toString();
            if (clips && q.exec(QStringLiteral("SELECT number FROM comments WHERE is_clipped = 1")))
                while (q.next())
                    out.clips.insert(q.value(0).toInt());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
    return out;
}

} // namespace

class TestDurability : public QObject {
    Q_OBJECT

private slots:
    void survivesKillsAtRandomMoments();
};

void TestDurability::survivesKillsAtRandomMoments()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString database = dir.filePath(QStringLiteral("app_db.sqlite"));
    const QString prefs = dir.filePath(QStringLiteral("lumie.ini"));
    QRandomGenerator random(20261215); // the same moments on every run
    QSet<int> committed;
    int next = 1;
    for (int round = 0; round < 30; ++round) {
        QProcess writer;
        writer.setProgram(QStringLiteral(DURABILITY_WRITER));
        writer.setArguments({database, prefs, QString::number(next)});
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start();
        QVERIFY2(writer.waitForStarted(10000), qPrintable(writer.errorString()));

        // Kill after a random number of clips, at a random moment after the last one.
        const int clips = 1 + int(random.bounded(6));
        int seen = 0;
        QByteArray pending;
        while (seen < clips) {
            QVERIFY2(writer.waitForReadyRead(30000), "the writer stopped writing");
            pending += writer.readAllStandardOutput();
            for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0; pending.remove(0, nl + 1)) {
                const QByteArray line = pending.left(nl);
                QVERIFY(line.startsWith("clip "));
                const int n = line.mid(5).toInt();
                committed.insert(n);
                next = qMax(next, n + 1);
                ++seen;
            }
        }
        QTest::qWait(int(random.bounded(40))); // the kill's moment, not a wait for anything
        writer.kill(); // SIGKILL
        QVERIFY(writer.waitForFinished(10000));
        // Lines written just before the kill are commits too.
        pending += writer.readAllStandardOutput();
        for (const QByteArray &line : pending.split('\n')) {
            if (line.startsWith("clip ")) {
                committed.insert(line.mid(5).toInt());
                next = qMax(next, line.mid(5).toInt() + 1);
            }
        }
        // A clip under way at the kill may or may not have landed; a new
        // round starts past it so no number is written twice.
        ++next;

        const Check check = inspect(database);
        QCOMPARE(check.integrity, QStringLiteral("ok"));
        const QSet<int> missing = committed - check.clips;
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("round %1 lost clips").arg(round)));

        // The per-topic keys live in a SQLite file of their own beside the INI file.
        const QString topicState = dir.filePath(QStringLiteral("lumie_topic_state.sqlite"));
        QVERIFY2(QFileInfo::exists(topicState), "the writer wrote no per-topic state");
        QCOMPARE(inspect(topicState, false).integrity, QStringLiteral("ok"));
        // The last acknowledged value is there (or one written after it, not yet acknowledged).
        const int last = *std::max_element(committed.cbegin(), committed.cend());
        const qint64 topic = 1 + last % 5;
        Preferences reread(prefs);
        const auto scroll = reread.getInt(PrefKeys::scroll(topic));
        QVERIFY2(scroll && *scroll >= last && (*scroll - last) % 5 == 0,
                 qPrintable(QStringLiteral("round %1: scroll of topic %2 is %3, acknowledged %4")
                                .arg(round).arg(topic).arg(scroll.value_or(-1)).arg(last)));
        QCOMPARE(reread.getText(PrefKeys::blockedComments(topic)), std::optional<QString>(QStringLiteral("[1,2,%1]").arg(*scroll)));
        QCOMPARE(reread.getReal(PrefKeys::scrollFrac(topic)), std::optional<double>(0.25));
    }
}

QTEST_GUILESS_MAIN(TestDurability)
#include "test_durability.moc"
