// The widget-free rules behind the comment tile: how a body splits into links,
// how big the vote bar is, where the anchor popover goes.
#include "logic/linkspans.h"
#include "logic/popoverplacement.h"
#include "logic/votebargeometry.h"

#include <QUrl>
#include <QtTest>

using Spans = QList<LinkSpan>;
// Registering LinkSpan lets QList<LinkSpan> serve as a data column for QFETCH and QCOMPARE.
Q_DECLARE_METATYPE(LinkSpan)

namespace {
// The third field marks whether the span is a link.
LinkSpan plain(int start, const QString &text) { return {start, text, false}; }
LinkSpan link(int start, const QString &text) { return {start, text, true}; }
} // namespace

class TestTileRules : public QObject {
    Q_OBJECT
private slots:
    void splitsBodyIntoLinkSpans_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<Spans>("spans");
        const QString u = QStringLiteral("https://ex.jp/a");
        QTest::newRow("empty body") << QString() << Spans{};
        QTest::newRow("no address") << QStringLiteral("こんにちは") << Spans{plain(0, QStringLiteral("こんにちは"))};
        QTest::newRow("only an address") << u << Spans{link(0, u)};
        QTest::newRow("text around")
            << QStringLiteral("見て http://a.b/c です")
            << Spans{plain(0, QStringLiteral("見て ")), link(3, QStringLiteral("http://a.b/c")), plain(15, QStringLiteral(" です"))};
        QTest::newRow("trailing full stop joins the link")
            << QStringLiteral("ここ%1。").arg(u) << Spans{plain(0, QStringLiteral("ここ")), link(2, u + QStringLiteral("。"))};
        QTest::newRow("closing parenthesis joins the link")
            << QStringLiteral("(%1)").arg(u) << Spans{plain(0, QStringLiteral("(")), link(1, u + QStringLiteral(")"))};
        QTest::newRow("ideographic space ends it")
            << QStringLiteral("%1\u3000次").arg(u) << Spans{link(0, u), plain(15, QStringLiteral("\u3000次"))};
        QTest::newRow("newline ends it")
            << QStringLiteral("%1\n次").arg(u) << Spans{link(0, u), plain(15, QStringLiteral("\n次"))};
        QTest::newRow("two links back to back")
            << QStringLiteral("http://a.jp http://b.jp")
            << Spans{link(0, QStringLiteral("http://a.jp")), plain(11, QStringLiteral(" ")), link(12, QStringLiteral("http://b.jp"))};
        // An uppercase scheme, ftp, or a scheme with nothing after it stays plain text.
        QTest::newRow("capital scheme") << QStringLiteral("HTTPS://ex.jp") << Spans{plain(0, QStringLiteral("HTTPS://ex.jp"))};
        QTest::newRow("ftp") << QStringLiteral("ftp://ex.jp") << Spans{plain(0, QStringLiteral("ftp://ex.jp"))};
        QTest::newRow("scheme alone") << QStringLiteral("https://") << Spans{plain(0, QStringLiteral("https://"))};
    }
    void splitsBodyIntoLinkSpans()
    {
        QFETCH(QString, body);
        QFETCH(Spans, spans);
        QCOMPARE(linkSpans(body), spans);
    }

    // The width is 30 + 0.27 per vote, with the total capped at 1000: one vote gives 30.27, two
    // give 30.54, 999 give 299.73 and 1000 or more give 300. The width is split by the plus share,
    // so 600/400 gives 180/120 and 3000/1000 gives 225/75. No votes hides the bar, and a negative
    // count counts as 0, so -5/1 is all minus.
    void sizesVoteBar_data()
    {
        QTest::addColumn<int>("plus");
        QTest::addColumn<int>("minus");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("plusWidth");
        QTest::addColumn<double>("minusWidth");
        QTest::newRow("0/0 none") << 0 << 0 << false << 0.0 << 0.0 << 0.0;
        QTest::newRow("1/0 all plus") << 1 << 0 << true << 30.27 << 30.27 << 0.0;
        QTest::newRow("0/2 all minus") << 0 << 2 << true << 30.54 << 0.0 << 30.54;
        QTest::newRow("600/400 at 60 %") << 600 << 400 << true << 300.0 << 180.0 << 120.0;
        QTest::newRow("3000/1000 capped") << 3000 << 1000 << true << 300.0 << 225.0 << 75.0;
        QTest::newRow("999 just below the cap") << 999 << 0 << true << 299.73 << 299.73 << 0.0;
        QTest::newRow("negative count as 0") << -5 << 1 << true << 30.27 << 0.0 << 30.27;
    }
    void sizesVoteBar()
    {
        QFETCH(int, plus);
        QFETCH(int, minus);
        QFETCH(bool, visible);
        QFETCH(double, width);
        QFETCH(double, plusWidth);
        QFETCH(double, minusWidth);
        const auto g = voteBarGeometry(plus, minus);
        QCOMPARE(g.visible, visible);
        // Widths are compared in hundredths, which keeps floating-point noise out of the checks.
        QCOMPARE(qRound(g.width * 100), qRound(width * 100));
        QCOMPARE(qRound(g.plusWidth * 100), qRound(plusWidth * 100));
        QCOMPARE(qRound(g.minusWidth * 100), qRound(minusWidth * 100));
    }

    // The 360×400 popover sits 16 right of and 16 below the pointer. It is pulled back so it ends
    // 16 from the right or bottom edge: 1200 − 360 − 16 = 824 and 800 − 400 − 16 = 384. In a
    // window too small for it, it is still kept at 16, 16.
    void placesPopover_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("beside the pointer") << QSize(1200, 800) << QPoint(100, 50) << QPoint(116, 66);
        QTest::newRow("right edge") << QSize(1200, 800) << QPoint(1000, 50) << QPoint(824, 66);
        QTest::newRow("bottom edge") << QSize(1200, 800) << QPoint(100, 700) << QPoint(116, 384);
        QTest::newRow("bottom right corner") << QSize(1200, 800) << QPoint(1190, 790) << QPoint(824, 384);
        QTest::newRow("window smaller than the popover") << QSize(300, 300) << QPoint(150, 150) << QPoint(16, 16);
    }
    void placesPopover()
    {
        QFETCH(QSize, window);
        QFETCH(QPoint, pointer);
        QFETCH(QPoint, topLeft);
        const QRect r = popoverRect(window, pointer);
        QCOMPARE(r.topLeft(), topLeft);
        // The size stays 360×400 in every case, even when the window is smaller.
        QCOMPARE(r.size(), QSize(360, 400));
    }
};

// Runs the tests without creating any application object.
QTEST_APPLESS_MAIN(TestTileRules)
#include "test_tilerules.moc"
