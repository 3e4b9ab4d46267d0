#pragma once
// Shared by the topic view's tests: a stored topic of varied comments, a
// window whose navigation stack holds the view, and what the user sees.
#include "logic/topicdetailcontroller.h"
#include "logic/topicdetailshortcutcontroller.h"
#include "storage/appdatabase.h"
#include "ui/kit/alertdialog.h"
#include "ui/kit/navigationstack.h"
#include "ui/reading/commentactions.h"
#include "ui/reading/commentreturn.h"
#include "ui/reading/commenttile.h"
#include "ui/reading/intopicsearch.h"
#include "ui/reading/pagecontrols.h"
#include "ui/reading/pagestrip.h"
#include "ui/reading/topicdetailheader.h"
#include "ui/reading/topicdetailpage.h"
#include "ui/reading/topicdetailscreen.h"
#include "ui/reading/topicnavigator.h"
#include "ui/reading/topicpager.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

namespace detail_fixture {

inline constexpr qint64 kTopic = 424242;

// Varied heights: one to four lines of Japanese, an image on every fifth.
// Votes: plus = no % 13, minus = no % 4 (so filters keep some, drop others).
inline void storeTopic(qint64 topicId, int count, int firstNo = 1)
{
    static const char *const phrases[] = {
        "駅前の新しいパン屋に行ってみたけど、クロワッサンがとても美味しかった。",
        "それは分かる。うちの近所も最近お店が増えて楽しい。",
        "週末は雨らしいから、家で映画でも見ようかな。おすすめある？",
        "猫を飼い始めてから生活が一変した。毎朝五時に起こされる。",
    };
    QList<CommentsCompanion> rows;
    rows.reserve(count);
    for (int no = firstNo; no < firstNo + count; ++no) {
        CommentsCompanion c;
        c.topicId = topicId;
        c.number = no;
        QString body;
        for (int k = 0; k <= no % 4; ++k)
            body += QString::fromUtf8(phrases[(no + k) % 4]);
        c.body = body;
        c.name = QStringLiteral("匿名");
        c.postedAt = QStringLiteral("2025/01/10 21:%1").arg(10 + no % 50);
        c.plus = no % 13;
        c.minus = no % 4;
        if (no % 5 == 0)
            c.imageUrl = QStringLiteral("https://img.example.com/%1.jpg").arg(no);
        rows.append(std::move(c));
    }
    AppDatabase::shared().upsertComments(rows);
}

// A window with a navigation stack whose root page is the view.
struct ViewWindow {
    TopicDetailShortcutController shortcuts; // outlives the pane bound to it
    QWidget window;
    NavigationStack *stack = nullptr;
    TopicDetailView *view = nullptr;

    explicit ViewWindow(qint64 topicId, int count, TopicDetailLayout layout = TopicDetailLayout::embeddedPane)
    {
        auto *l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        stack = new NavigationStack(&window);
        l->addWidget(stack);
        if (layout == TopicDetailLayout::embeddedPane)
            view = new TopicDetailPane(topicId, QStringLiteral("猫の話"), count, QStringLiteral("2025/01/10 21:00"), &shortcuts);
        else
            view = new TopicDetailScreen(topicId, QStringLiteral("猫の話"), count, QStringLiteral("2025/01/10 21:00"));
        stack->setRootPage(view);
        window.resize(480, 720);
        window.show();
    }
    // A tab's pane with its controller made by `options` (a test clock, say).
    ViewWindow(qint64 topicId, int count, TopicDetailView::Options options)
    {
        auto *l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        stack = new NavigationStack(&window);
        l->addWidget(stack);
        TopicDetailInputs inputs;
        inputs.topicId = topicId;
        inputs.title = QStringLiteral("猫の話");
        inputs.commentCount = count;
        inputs.postedAt = QStringLiteral("2025/01/10 21:00");
        inputs.layout = TopicDetailLayout::embeddedPane;
        view = new TopicDetailView(inputs, &shortcuts, std::move(options));
        stack->setRootPage(view);
        window.resize(480, 720);
        window.show();
    }
};

// Loaded, restored, and the page in view laid out at the window's width.
inline bool settled(TopicDetailView *v)
{
    if (v->controller().isLoading() || !v->commentReturn().done() || v->commentReturn().restoring())
        return false;
    TopicDetailPage *page = v->pager().currentPageWidget();
    return v->displayed().comments().isEmpty()
           || (page && page->isLaidOut() && page->width() == v->pager().strip()->width() && page->width() > 300);
}

inline QPushButton *sheetButton(const QString &text)
{
    for (QWidget *w : QApplication::allWidgets()) {
        auto *b = qobject_cast<QPushButton *>(w);
        if (b && b->text() == text && b->isVisible())
            return b;
    }
    return nullptr;
}

// The first comment whose tile reaches into the viewport of a page.
inline int firstVisibleNo(const TopicDetailPage *page)
{
    if (!page)
        return 0;
    const int y = int(page->offset());
    for (CommentTile *t : page->tiles())
        if (t->y() + t->height() > y)
            return t->commentNo();
    return 0;
}

// The same for the current page of a view.
inline int firstVisibleNo(TopicDetailView *v) { return firstVisibleNo(v->pager().currentPageWidget()); }

// The jump dialog while it is shown.
inline AlertDialog *jumpDialog()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *a = qobject_cast<AlertDialog *>(w); a && a->objectName() == QStringLiteral("jumpDialog") && a->isPresented())
            return a;
    return nullptr;
}

} // namespace detail_fixture
