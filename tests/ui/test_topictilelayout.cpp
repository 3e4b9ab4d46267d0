// Where a topic row puts its parts, from the fonts alone: the title wrapped
// to two lines at most and elided, the room the remove button, the spinner
// and the thumbnail take, and the row's height.
#include "ui/kit/fonts.h"
#include "ui/lists/topictilelayout.h"

#include <QFontMetrics>
#include <QtTest>

class TestTopicTileLayout : public QObject {
    Q_OBJECT

    static TopicTileLayout::Key key(int width, const QString &title)
    {
        TopicTileLayout::Key k;
        k.width = width;
        k.fontSize = 15;
        k.title = title;
        return k;
    }

private slots:
    void wrapsTheTitleToTwoLinesAndElidesTheRest()
    {
        const QFont title = Fonts::ui(15);
        const QFont count = Fonts::ui(13);
        TopicTileLayout layout;
        const QString shortTitle = QStringLiteral("猫の話");
        const auto one = layout.at(key(400, shortTitle), title, count);
        QCOMPARE(one.titleLines, QStringList{shortTitle});
        // A one-line title still gives the thumbnail its whole square.
        QCOMPARE(one.height, TopicTileLayout::thumbSize + 2 * TopicTileLayout::padY);

        const QString longTitle = QString(60, QChar(0x732B)); // 猫 × 60
        const auto two = layout.at(key(400, longTitle), title, count);
        QCOMPARE(two.titleLines.size(), 2);
        QVERIFY(two.titleLines.last().endsWith(QChar(0x2026)));
        for (const QString &line : two.titleLines)
            QVERIFY(QFontMetrics(title).horizontalAdvance(line) <= two.textWidth);
        QCOMPARE(two.countTop, two.titleTop + 2 * two.lineHeight + TopicTileLayout::lineGap);
        QVERIFY(two.height >= one.height);
    }

    void buttonsAndThumbnailTakeTheirRoom()
    {
        const QFont title = Fonts::ui(15);
        const QFont count = Fonts::ui(13);
        TopicTileLayout layout;
        auto k = key(400, QStringLiteral("猫の話"));
        const auto plain = layout.at(k, title, count);
        QCOMPARE(plain.textLeft, TopicTileLayout::padLeft + TopicTileLayout::thumbSize + TopicTileLayout::gap + 4);
        k.remove = true;
        k.opening = true;
        const auto busy = layout.at(k, title, count);
        QCOMPARE(busy.textWidth, plain.textWidth - (TopicTileLayout::removeSize + 4) - (TopicTileLayout::spinnerSize + 8));
        QCOMPARE(busy.remove.right(), 400 - TopicTileLayout::padRight - 1);
        QVERIFY(busy.spinner.right() < busy.remove.left());
        QCOMPARE(busy.remove.top(), (busy.height - TopicTileLayout::removeSize) / 2);
        k.thumbnail = false;
        const auto bare = layout.at(k, title, count);
        QVERIFY(bare.thumb.isNull());
        QCOMPARE(bare.textLeft, TopicTileLayout::padLeft);
        QVERIFY(bare.height < plain.height);
        // Asked again, the kept layout answers.
        QCOMPARE(layout.at(k, title, count).titleLines, bare.titleLines);
    }
};

QTEST_MAIN(TestTopicTileLayout)
#include "test_topictilelayout.moc"
