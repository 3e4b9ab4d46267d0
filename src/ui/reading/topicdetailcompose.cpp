// Writing from the detail view: the topic menu, opening the composer (fresh,
// from the draft, or as a reply), and what follows its return: the draft
// button, newer comments, and the reader's posted comment filed under
// "📝マイコメント".
#include "board/boardconfig.h"
#include "core/weburl.h"
#include "logic/composerules.h"
#include "logic/topicdetailcontroller.h"
#include "logic/topicdetailshortcutcontroller.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/navigationstack.h"
#include "ui/reading/commentcomposepage.h"
#include "ui/reading/topicdetailview.h"
#include "ui/reading/topicmenusheet.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QToolButton>

Q_DECLARE_LOGGING_CATEGORY(lcDetailView)

void TopicDetailView::_showMenu()
{
    QPointer<TopicDetailView> self(this);
    const auto guarded = [self](void (TopicDetailView::*action)()) {
        return [self, action] {
            if (self && !self->_disposed)
                (self->*action)();
        };
    };
    TopicMenuActions actions;
    actions.onCompose = [self] {
        if (self && !self->_disposed)
            self->_openPostDialog();
    };
    actions.onShowJumpDialog = guarded(&TopicDetailView::_showJumpDialog);
    actions.onShowFilter = guarded(&TopicDetailView::_showFilterSheet);
    actions.onReload = [self] {
        if (self && !self->_disposed)
            self->_reloadButton->click();
    };
    actions.onOpenInBrowser = guarded(&TopicDetailView::_openTopicInBrowser);
    (new TopicMenuSheet(std::move(actions)))->present(this);
}

void TopicDetailView::_openTopicInBrowser()
{
    // The id enters the address only as a decimal integer.
    const QUrl url(BoardConfig::shared().webOrigin + QStringLiteral("/topics/") + QString::number(_inputs.topicId)
                   + QLatin1Char('/'));
    if (isWebUrl(url))
        QDesktopServices::openUrl(url);
}

QCoro::Task<> TopicDetailView::_openPostDialog(std::optional<QString> initialText, std::optional<Comment> repliedComment)
{
    NavigationStack *stack = NavigationStack::rootOf(this);
    if (_disposed || !stack)
        co_return;
    QPointer<TopicDetailView> self(this);
    auto vm = _vm;
    // Comments up to here were on the board before the reader wrote: none of
    // them can be the one posted now.
    const int heldAtOpen = std::max(vm->lastRemoteNo(), vm->total());
    CommentComposeInputs in;
    in.topicId = _inputs.topicId;
    in.topicTitle = vm->title();
    in.initialText = std::move(initialText);
    in.repliedComment = std::move(repliedComment);
    const QVariant result = co_await stack->pushAndWait(new CommentComposePage(in));
    if (!self || _disposed)
        co_return;
    _afterFrame([this] { setFocus(Qt::OtherFocusReason); });
    vm->checkDraft();
    if (!result.isValid())
        co_return;

    const QString sent = result.toString();
    try {
        co_await vm->fetchDelta();
    } catch (const std::exception &e) {
        qCDebug(lcDetailView) << "❌ [TopicDetailView] delta after posting failed:" << e.what();
        co_return;
    }
    if (!self || _disposed || sent.trimmed().isEmpty())
        co_return;
    const auto found = compose_rules::findOwnComment(vm->comments(), sent, heldAtOpen);
    if (!found) {
        AppToast::instance().show(this, QStringLiteral("コメントを投稿しました"));
        co_return;
    }
    vm->clipAsOwnComment(vm->comments().at(*found), vm->myCommentLabelId().value_or(0));
    _redraw();
    AppToast::instance().show(this, QStringLiteral("コメントを投稿し、クリップしました"));
}
