/*
 * Builds the two concrete detail views from a topic's plain fields and installs the ways they are
 * opened. Both constructors pack their arguments into a TopicDetailInputs and differ only in
 * layout, shortcut controller and whether the position is remembered. `installOpeners` gives topic
 * tiles a full-page opener that pushes a TopicDetailScreen and awaits the push. With a shell, it
 * also gives tabs a pane factory, an updater for an existing pane's title, count and time, and a
 * jumper to a comment with marked words.
 */
#include "ui/reading/topicdetailscreen.h"

#include "ui/kit/navigationstack.h"
#include "ui/lists/topictile.h"
#include "ui/reading/commentreturn.h"
#include "ui/shell/macshell.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lumieOpeners, "lumie.ui.reading")

namespace {
// Built in a free function so both constructors can hand complete inputs to the base class in
// their initializer lists.
TopicDetailInputs inputsFor(qint64 topicId, const QString &title, qint64 commentCount, const QString &postedAt,
                            std::optional<qint64> initialCommentNo, bool rememberPosition, TopicDetailLayout layout)
{
    TopicDetailInputs in;
    in.topicId = topicId;
    in.title = title;
    in.commentCount = commentCount;
    in.postedAt = postedAt;
    in.initialCommentNo = initialCommentNo;
    in.rememberPosition = rememberPosition;
    in.layout = layout;
    return in;
}
} // namespace

TopicDetailScreen::TopicDetailScreen(qint64 topicId, const QString &title, qint64 commentCount, const QString &postedAt,
                                     std::optional<qint64> initialCommentNo, bool rememberPosition, QWidget *parent)
    : TopicDetailView(inputsFor(topicId, title, commentCount, postedAt, initialCommentNo, rememberPosition,
                                TopicDetailLayout::fullPage),
                      nullptr, {}, parent)
{
}

TopicDetailPane::TopicDetailPane(qint64 topicId, const QString &title, qint64 commentCount, const QString &postedAt,
                                 TopicDetailShortcutController *shortcutController,
                                 std::optional<qint64> initialCommentNo, QWidget *parent)
    : TopicDetailView(inputsFor(topicId, title, commentCount, postedAt, initialCommentNo, true,
                                TopicDetailLayout::embeddedPane),
                      shortcutController, {}, parent)
{
}

void reading::installOpeners(MacShell *shell)
{
    TopicTile::setFullPageOpener([](QWidget *context, qint64 topicId, const QString &title, qint64 commentCount,
                                    const QString &postedAt) -> QCoro::Task<> {
        // With no stack above `context`, the open is only logged.
        NavigationStack *stack = NavigationStack::of(context);
        if (!stack) {
            qCDebug(lumieOpeners) << "📄 no navigation stack to open topic" << topicId;
            co_return;
        }
        co_await stack->pushAndWait(new TopicDetailScreen(topicId, title, commentCount, postedAt));
    });
    if (shell)
        shell->setPaneFactory([](const TopicTab &tab, TopicDetailShortcutController &shortcuts) -> QWidget * {
            auto *pane = new TopicDetailPane(tab.topicId, tab.title, tab.commentCount, tab.postedAt, &shortcuts,
                                             tab.initialCommentNo);
            pane->setMarkedWords(tab.markedWords);
            return pane;
        },
        [](QWidget *pane, const TopicTab &tab) {
            if (auto *view = qobject_cast<TopicDetailView *>(pane)) {
                TopicDetailInputs in = view->inputs();
                in.title = tab.title;
                in.commentCount = tab.commentCount;
                in.postedAt = tab.postedAt;
                view->setInputs(in);
            }
        });
    if (shell)
        shell->setPaneJumper([](QWidget *pane, qint64 no, const QStringList &markedWords) {
            if (auto *view = qobject_cast<TopicDetailView *>(pane)) {
                view->setMarkedWords(markedWords);
                // Marked words are set before the jump, so the target's tile already shows them.
                view->commentReturn().jumpTo(no);
            }
        });
}
