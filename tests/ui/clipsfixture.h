#pragma once
// Shared set-up of the clips tests: a window whose root page is the clips
// screen, clips written through the store, and the sheets and alerts the
// screen presents.
#include "core/json.h"
#include "storage/appdatabase.h"
#include "storage/storageapi.h"
#include "ui/clips/clipsscreen.h"
#include "ui/kit/actionsheet.h"
#include "ui/kit/alertdialog.h"
#include "ui/kit/navigationstack.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace testing_support {

struct ClipsWindow {
    QWidget window;
    NavigationStack *stack = nullptr;
    ClipsScreen *screen = nullptr;

    explicit ClipsWindow(ClipOpenAction onTap = {}, ClipOpenAction onNewTab = {}, ClipsStateOptions options = {})
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new NavigationStack(&window);
        layout->addWidget(stack);
        screen = new ClipsScreen(std::move(onTap), std::move(onNewTab), std::move(options));
        stack->setRootPage(screen);
        window.resize(420, 800);
        window.show();
    }

    template <typename T>
    T *presented() const
    {
        const auto all = window.findChildren<T *>();
        for (T *p : all)
            if (!p->isDismissed())
                return p;
        return nullptr;
    }
};

// A clip written the way the topic view writes one. Each is clipped a
// second after the one before, so the newest-first order is known.
inline void storeClip(qint64 topicId, int no, qint64 labelId, const QString &body = QStringLiteral("本文"),
                      const QString &postedAt = QStringLiteral("2025/03/09 10:00"))
{
    api_service::ClippedCommentInput c;
    c.topicId = topicId;
    c.topicTitle = QStringLiteral("トピック%1").arg(topicId);
    c.no = no;
    c.body = body;
    c.name = QStringLiteral("名無し");
    c.postedAt = postedAt;
    c.plus = 3;
    c.minus = 1;
    c.labelId = labelId;
    api_service::addClippedComment(c);
    static QDateTime clock = QDateTime::currentDateTime().addDays(-1);
    clock = clock.addSecs(1);
    CommentsCompanion at;
    at.topicId = topicId;
    at.number = no;
    at.clippedAt = clock;
    AppDatabase::shared().updateComments({at});
}

inline qint64 labelNamed(const QString &name)
{
    for (const Json &l : api_service::getClipLabels())
        if (json::optString(l, "name").value_or(QString()) == name)
            return json::optInt(l, "id").value_or(-1);
    return -1;
}

inline QPushButton *buttonNamed(QWidget *page, const QString &text)
{
    if (!page)
        return nullptr;
    for (QPushButton *b : page->findChildren<QPushButton *>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

inline QStringList buttonTexts(QWidget *page)
{
    QStringList out;
    for (QPushButton *b : page->findChildren<QPushButton *>())
        if (b->isVisible())
            out << b->text();
    return out;
}

} // namespace testing_support
