// A writer killed with SIGKILL at random moments: the database stays whole,
// every clip committed before the kill is there, and the preferences file
// still parses, round after round on the same files.
#include "storage/preferences.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#ifndef DURABILITY_WRITER
#error "DURABILITY_WRITER must name the writer program"
#endif

namespace {

struct Check {
    QString integrity;
    QSet<int> clips;
};

Check inspect(const QString &file)
{
    Check out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next())
                out.integrity = q.value(0).toString();
            if (q.exec(QStringLiteral("SELECT number FROM comments WHERE is_clipped = 1")))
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

        QSettings raw(prefs, QSettings::IniFormat);
        QCOMPARE(raw.status(), QSettings::NoError);
        Preferences reread(prefs);
        QVERIFY2(reread.error().isEmpty(), qPrintable(reread.error()));
        QVERIFY(!reread.keys().isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestDurability)
#include "test_durability.moc"
