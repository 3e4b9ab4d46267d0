// A page of 100 comment tiles built and laid out at 900 px, and re-laid out
// at 1200 px, against one word-wrapped QLabel per comment with the same body
// in the same kind of column. Images are not loaded (the tiles stay hidden
// from the event loop, so no paint and no fetch runs).
#include "bench.h"

#include "core/records.h"
#include "ui/reading/commenttile.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace {

constexpr int pageSize = 100;
constexpr int rounds = 15;

QList<Comment> makePage()
{
    static const char *const phrases[] = {
        "今日は駅前の新しいパン屋に行ってみたけど、クロワッサンがとても美味しかった。",
        "それは分かる。うちの近所も最近お店が増えて楽しい。",
        "週末は雨らしいから、家で映画でも見ようかな。おすすめある？",
        "この記事が詳しい https://news.example.jp/articles/2025/01/02/123456 読んでみて。",
        "昔のゲームを久しぶりに遊んだら止まらなくなって、気づいたら朝だった。",
        "参考 http://example.com/a?b=c&d=e",
    };
    QList<Comment> page;
    for (int i = 0; i < pageSize; ++i) {
        Comment c;
        c.no = 1001 + i;
        c.name = QStringLiteral("匿名");
        c.postedAt = QStringLiteral("2025/01/02 12:%1").arg(i % 60, 2, 10, QLatin1Char('0'));
        const int lines = 1 + (i * 7) % 9;
        for (int l = 0; l < lines; ++l)
            c.body += QString::fromUtf8(phrases[(i + l) % 6]) + (l + 1 < lines ? QStringLiteral("\n") : QString());
        c.plus = (i * 13) % 700;
        c.minus = (i * 5) % 90;
        if (i % 2)
            c.anchors = {c.no - 1};
        if (i % 9 == 0)
            c.anchors += QList<qint64>{c.no - 3, c.no - 5, c.no - 8};
        if (i % 3 == 0)
            c.reverseAnchors = {c.no + 1, c.no + 4};
        if (i % 4 == 0)
            c.imageUrl = QStringLiteral("https://img.example.jp/%1.jpg").arg(c.no);
        if (i % 7 == 0)
            c.urls = {CommentUrl{QStringLiteral("https://news.example.jp/articles/%1").arg(c.no),
                                 QStringLiteral("記事の見出しがここに入ります"), QStringLiteral("記事の説明文が二行ほど続きます。"),
                                 QStringLiteral("https://img.example.jp/og/%1.jpg").arg(c.no)}};
        page.append(c);
    }
    return page;
}

struct Column {
    std::unique_ptr<QWidget> widget;
    QVBoxLayout *layout = nullptr;
};

// Lays the column out at `width`, as a scrolling page would: the column's
// height for that width, then every child's geometry.
void layOut(Column &column, int width)
{
    const int height = column.layout->totalHeightForWidth(width);
    column.widget->resize(width, height);
    column.layout->activate();
}

Column makeColumn()
{
    Column c;
    c.widget = std::make_unique<QWidget>();
    c.widget->setAttribute(Qt::WA_DontShowOnScreen);
    c.layout = new QVBoxLayout(c.widget.get());
    c.layout->setContentsMargins(0, 0, 0, 0);
    c.layout->setSpacing(0);
    return c;
}

Column tiles(const QList<Comment> &page)
{
    Column c = makeColumn();
    for (const auto &comment : page) {
        auto *tile = new CommentTile(comment, 16);
        tile->setAnchorExists([](int no) { return no % 2 == 0; });
        tile->onVote = [](bool) {};
        c.layout->addWidget(tile);
    }
    c.widget->show();
    layOut(c, 900);
    return c;
}

Column labels(const QList<Comment> &page)
{
    Column c = makeColumn();
    for (const auto &comment : page) {
        auto *label = new QLabel(comment.body);
        label->setWordWrap(true);
        c.layout->addWidget(label);
    }
    c.widget->show();
    layOut(c, 900);
    return c;
}

void layoutPage()
{
    const QList<Comment> page = makePage();
    bench::comparePair(
        "layout-page", rounds,
        [&](bench::Timer &t) {
            Column c = tiles(page);
            t.pause(); // tearing down is not part of building
        },
        [&](bench::Timer &t) {
            Column c = labels(page);
            t.pause();
        });
}

void relayoutPage()
{
    const QList<Comment> page = makePage();
    Column ours = tiles(page);
    Column base = labels(page);
    const auto widen = [](Column &c) {
        return [&c](bench::Timer &t) {
            layOut(c, 1200);
            t.pause();
            layOut(c, 900);
        };
    };
    bench::comparePair("relayout-page", rounds, widen(ours), widen(base));
}

} // namespace

LUMIE_BENCH("layout-page", layoutPage);
LUMIE_BENCH("relayout-page", relayoutPage);
