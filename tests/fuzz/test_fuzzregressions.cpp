// Inputs that once broke a target (or sit on an edge worth keeping) stay
// here: each must run through its target without a crash or a broken
// invariant. Under `./dev test --sanitize` they run with ASan and UBSan.
#include "targets.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TestFuzzRegressions : public QObject {
    Q_OBJECT

private slots:
    void keptInputsRunClean_data();
    void keptInputsRunClean();
};

void TestFuzzRegressions::keptInputsRunClean_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("file");
    const QDir root(QStringLiteral(LUMIE_FUZZ_REGRESSIONS));
    int kept = 0;
    for (int i = 0; i < int(std::size(fuzz::all)); ++i) {
        const QDir dir(root.filePath(QString::fromLatin1(fuzz::all[i].name)));
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
            QTest::addRow("%s/%s", fuzz::all[i].name, qPrintable(name)) << i << dir.filePath(name);
            ++kept;
        }
    }
    QVERIFY2(kept > 0, "no kept inputs found");
}

void TestFuzzRegressions::keptInputsRunClean()
{
    QFETCH(int, target);
    QFETCH(QString, file);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray input = f.readAll();
    QCOMPARE(fuzz::all[target].run(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size())), 0);
}

// The comment layout target needs fonts: a GUI application (offscreen).
QTEST_MAIN(TestFuzzRegressions)
#include "test_fuzzregressions.moc"
