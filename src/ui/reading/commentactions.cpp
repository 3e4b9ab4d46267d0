/*
 * Turns presses on comment tiles, previews, reply lists and the topic menu into actions against
 * the shared topic controller: clipping, muting, hiding and reporting, rating, opening images and
 * anchor previews, and writing a comment. setupTile wires each tile's callback fields to these
 * methods through guarded pointers, and deferred actions recheck this object, and mostly the
 * view's alive(), before touching anything. Previews and reply lists feed back into the same
 * methods, so one can open another on top of itself.
 */
#include "ui/reading/commentactions.h"

#include "board/apiservice.h"
#include "board/boardconfig.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/weburl.h"
#include "logic/commenttext.h"
#include "logic/composerules.h"
#include "logic/displayedcomments.h"
#include "logic/muterules.h"
#include "logic/topicdetailcontroller.h"
#include "storage/blockservice.h"
#include "storage/settingsservice.h"
#include "storage/storageapi.h"
#include "ui/kit/actionsheet.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/browser.h"
#include "ui/kit/navigationstack.h"
#include "ui/kit/popoverpage.h"
#include "ui/reading/anchorpreview.h"
#include "ui/reading/commentcomposepage.h"
#include "ui/reading/commentcopy.h"
#include "ui/reading/commentreturn.h"
#include "ui/reading/commenttile.h"
#include "ui/reading/imageviewer.h"
#include "ui/reading/replylist.h"
#include "ui/reading/topicmenusheet.h"
#include "ui/settings/muteruledialog.h"

#include <QLoggingCategory>
#include <QUrl>

Q_DECLARE_LOGGING_CATEGORY(lcDetailView)

namespace {
// This is the name of the clip label for the reader's own comments; it is left out of the label
// picker.
const QString kMyCommentLabel = QStringLiteral("📝マイコメント");

// Clips or un-clips. A store that refuses the write (locked, read-only, a
// full disk) leaves the comment as it was: the failure is logged and said in
// a toast, never thrown out of a click into the event loop.
void toggleClipOrSay(TopicDetailController &vm, QWidget *screen, const Comment &comment, qint64 labelId)
{
    try {
        vm.toggleClip(comment, labelId);
    } catch (const std::exception &e) {
        qCWarning(lcDetailView) << "❌ [TopicDetailView] clip not saved:" << e.what();
        AppToast::instance().show(screen, QStringLiteral("保存に失敗しました"));
    }
}

// Only web addresses reach the browser; a configured address that is none
// is said like a browser that did not open, not left as a dead button.
void openInBrowser(QWidget *context, const QUrl &url)
{
    if (url.isValid())
        browser::open(context, url);
    else
        AppToast::instance().show(context, browser::failedText);
}
} // namespace

CommentActions::CommentActions(ReadingContext context, Hooks hooks, qint64 topicId, CommentReturn &returner,
                               QObject *parent)
    : QObject(parent), _context(std::move(context)), _hooks(std::move(hooks)), _topicId(topicId), _return(returner)
{
}

void CommentActions::setupTile(CommentTile *tile)
{
    const qint64 no = tile->commentNo();
    tile->setUserStatus(_context.controller->getUserStatus(no));
    const auto highlighted = _return.highlightedNo();
    tile->setHighlighted(highlighted && *highlighted == no);
    // A weak pointer means a tile's check never keeps the controller alive; once the controller is
    // gone every anchor reads as missing.
    std::weak_ptr<TopicDetailController> vm = _context.controller;
    tile->setAnchorExists([vm](qint64 n) {
        const auto c = vm.lock();
        return c && c->holdsNo(n);
    });
    // Tile callbacks can fire after this object or the tile is destroyed; the guarded pointers
    // turn such calls into nothing.
    QPointer<CommentActions> self(this);
    QPointer<CommentTile> t(tile);
    const auto mute = _context.displayed->muteOf(no);
    // This passes the mute rule's label, if any, and whether the comment is collapsed, which also
    // depends on the reader's status for it.
    tile->setMute(mute ? mute->label : QString(), !collapsedRule(tile->comment()).isEmpty());
    tile->onOpenMuted = [self, no] {
        if (self)
            self->_hooks.openMuted(no);
    };
    // The comment is read from the tile when the press happens, not captured here, so it is the
    // tile's current one.
    tile->onLongPress = [self, t] {
        if (self && t)
            self->showActionSheet(t->comment());
    };
    tile->onAnchorTap = [self](qint64 n, QPoint windowPos) {
        if (self)
            self->showAnchorPreview(n, windowPos);
    };
    tile->onAnchorHover = [self](qint64 n, QPoint windowPos, QRect chip) {
        if (self)
            self->showAnchorPreview(n, windowPos, chip);
    };
    tile->onImageTap = [self](const QString &url) {
        if (self)
            self->openImage(url);
    };
    tile->onRepliesTap = [self](const QList<qint64> &nos) {
        if (self)
            self->showReplies(nos);
    };
    tile->onVote = [self, t](bool plus) {
        if (self && t)
            self->_rate(t->comment(), plus);
    };
}

QString CommentActions::collapsedRule(const Comment &comment) const
{
    // An empty result means the comment is shown in full.
    return _context.displayed->collapsedRule(comment.no, _context.controller->getUserStatus(comment.no));
}

void CommentActions::muteName(const Comment &comment)
{
    MuteRule rule;
    rule.kind = MuteKind::name;
    rule.text = comment.name;
    try {
        MuteRules::shared().add(rule);
        // The toast names the trimmed name while the rule keeps it as written; a refused rule
        // shows the error's own message.
        AppToast::instance().show(_context.view, QStringLiteral("名前「%1」をミュートしました").arg(comment.name.trimmed()));
    } catch (const LumieError &e) {
        AppToast::instance().show(_context.view, e.message());
    }
}

void CommentActions::showActionSheet(const Comment &comment)
{
    auto *sheet = new ActionSheet();
    QPointer<CommentActions> self(this);
    // Clip state is read once when the sheet opens; the first action's text and style follow it.
    // Each action rechecks this object, and most also the view's alive(), at the moment it is
    // chosen, since the sheet outlives this call.
    const bool clipped = _context.controller->isClipped(comment.no);
    sheet->addAction(
        clipped ? QStringLiteral("クリップから削除する") : QStringLiteral("クリップに登録する"),
        [self, comment] {
            if (self)
                self->toggleClip(comment);
        },
        clipped ? ActionStyle::Destructive : ActionStyle::Normal);
    sheet->addAction(QStringLiteral("このコメントに返信"), [self, comment] {
        if (self && self->_context.alive())
            self->openComposer(QStringLiteral(">>%1").arg(comment.no), comment);
    });
    // Nothing of a collapsed comment's body is shown: it is opened first.
    const bool collapsed = !collapsedRule(comment).isEmpty();
    if (!collapsed) {
        sheet->addAction(QStringLiteral("本文をコピー"), [self, comment] {
            if (self && self->_context.alive())
                comment_copy::copyBody(self->_context.view, comment, QString());
        });
    }
    sheet->addAction(QStringLiteral("リンクをコピー"), [self, comment, topicId = _topicId] {
        if (self && self->_context.alive())
            comment_copy::copyLink(self->_context.view, topicId, comment.no);
    });
    if (!collapsed) {
        sheet->addAction(QStringLiteral("テキストを選択"), [self, comment] {
            if (self && self->_context.alive())
                comment_copy::showSelectable(self->_context.view, comment);
        });
    }
    sheet->addAction(QStringLiteral("この名前をミュート"), [self, comment] {
        if (self && self->_context.alive())
            self->muteName(comment);
    });
    sheet->addAction(QStringLiteral("語句をミュート…"), [self] {
        if (self && self->_context.alive())
            MuteRuleDialog::addPhrase(self->_context.view, QString(), MuteTarget::comments);
    });
    sheet->addAction(
        QStringLiteral("通報して非表示にする"),
        [self, comment, topicId = _topicId] {
            // The number is copied out before the try so both the stored-callback path and the
            // catch path can use it.
            const qint64 no = comment.no;
            try {
                // Hidden and reported once the list is written; a write the
                // profile refuses (read-only, held by another program) leaves
                // the comment shown, and says so, so the reader can try again.
                BlockService::addBlockedComment(topicId, no, [self, no](bool stored) {
                    if (!self || !self->_context.alive())
                        return;
                    if (!stored) {
                        qCWarning(lcDetailView) << "❌ [TopicDetailView] hiding not stored:" << no;
                        AppToast::instance().show(self->_context.view, QStringLiteral("保存に失敗しました"));
                        return;
                    }
                    self->_hooks.hideComment(no);
                    // The report form's address comes from board configuration; openInBrowser
                    // toasts if it is not a valid URL.
                    openInBrowser(self->_context.view, webUrl(BoardConfig::shared().reportFormUrl));
                });
            } catch (const std::exception &e) {
                // The stored list is unreadable and is not overwritten: hidden
                // for this view only, and said.
                qCWarning(lcDetailView) << "⚠️ [TopicDetailView] hiding not stored:" << e.what();
                if (!self || !self->_context.alive())
                    return;
                self->_hooks.hideComment(no);
                AppToast::instance().show(self->_context.view, QStringLiteral("保存に失敗しました"));
                openInBrowser(self->_context.view, webUrl(BoardConfig::shared().reportFormUrl));
            }
        },
        ActionStyle::Destructive);
    sheet->setCancelAction(QStringLiteral("キャンセル"), ActionStyle::Destructive);
    sheet->present(_context.view);
}

void CommentActions::toggleClip(const Comment &comment)
{
    TopicDetailController &vm = *_context.controller;
    // Any status other than none goes straight to toggling with label 0, without the picker.
    if (vm.getUserStatus(comment.no) != CommentUserStatus::none) {
        toggleClipOrSay(vm, _context.view, comment, 0);
        _context.redraw();
        return;
    }
    struct Label {
        qint64 id;
        QString name;
    };
    QList<Label> labels;
    try {
        // Labels come from the API, skipping the own-comment label. A row without an id gets 0,
        // and a failed request only logs, leaving the list empty.
        for (const Json &row : api_service::getClipLabels()) {
            const QString name = json::optString(row, "name").value_or(QString());
            if (name != kMyCommentLabel)
                labels.append({json::optInt(row, "id").value_or(0), name});
        }
    } catch (const std::exception &e) {
        qCDebug(lcDetailView) << "❌ [TopicDetailView] clip labels:" << e.what();
    }
    // With one label or none the clip is made under id 0 without asking; two or more labels open a
    // picker with one entry each plus cancel.
    if (labels.size() <= 1) {
        toggleClipOrSay(vm, _context.view, comment, 0);
        _context.redraw();
        return;
    }
    auto *sheet = new ActionSheet(QStringLiteral("ラベルを選択してクリップ"));
    QPointer<CommentActions> self(this);
    for (const Label &label : std::as_const(labels)) {
        // An entry with id 0 and no name gets a fixed fallback title instead of an empty line.
        const QString text = label.id == 0 && label.name.isEmpty() ? QStringLiteral("未分類") : label.name;
        sheet->addAction(text, [self, comment, id = label.id] {
            if (!self)
                return;
            toggleClipOrSay(*self->_context.controller, self->_context.view, comment, id);
            // Redraw follows each toggle so the tile shows the new status.
            self->_context.redraw();
        });
    }
    sheet->setCancelAction(QStringLiteral("キャンセル"), ActionStyle::Destructive);
    sheet->present(_context.view);
}

void CommentActions::showReplies(const QList<qint64> &nos)
{
    QList<Comment> found;
    // Numbers the controller does not hold are dropped silently; a toast is shown only when none
    // are found.
    for (qint64 n : nos)
        if (const auto c = _context.controller->getCommentByNo(n))
            found.append(*c);
    if (found.isEmpty()) {
        AppToast::instance().show(_context.view, QStringLiteral("返信コメントが見つかりません"));
        return;
    }
    auto *list = new ReplyListSheet(found, SettingsService::instance());
    QHash<qint64, QString> collapsed;
    for (const Comment &c : std::as_const(found))
        if (const QString rule = collapsedRule(c); !rule.isEmpty())
            collapsed.insert(c.no, rule);
    // Only collapsed comments get an entry, keyed by number.
    list->setCollapsedRules(collapsed);
    QPointer<CommentActions> self(this);
    list->onAnchorTap = [self](qint64 n, QPoint windowPos) {
        if (self)
            self->showAnchorPreview(n, windowPos);
    };
    list->onImageTap = [self](const QString &url) {
        if (self)
            self->openImage(url);
    };
    // These callbacks lead back into this object, so a reply list can open another reply list or a
    // preview on top of itself.
    list->onRepliesTap = [self](const QList<qint64> &more) {
        if (self)
            self->showReplies(more);
    };
    list->onJump = [self](qint64 n) {
        if (self)
            self->_return.jumpTo(n);
    };
    ReplyListSheet::show(list, _context.view);
}

void CommentActions::showAnchorPreview(qint64 no, std::optional<QPoint> tapPos, QRect hoverOrigin)
{
    const auto comment = _context.controller->getCommentByNo(no);
    // A non-null hover rect marks a hover. For a comment that is not loaded, a hover stays silent
    // while a tap says so in a toast.
    if (!comment && !hoverOrigin.isNull())
        return; // a rest on a chip of an unloaded comment says nothing
    if (!comment) {
        AppToast::instance().show(_context.view, QStringLiteral("読み込まれていないコメントです"));
        return;
    }
    // Clipped here means any user status other than none.
    auto *preview = new AnchorPreviewSheet(*comment, _context.controller->getUserStatus(no) != CommentUserStatus::none,
                                           SettingsService::instance());
    preview->setCollapsedRule(collapsedRule(*comment));
    QPointer<CommentActions> self(this);
    QPointer<AnchorPreviewSheet> p(preview);
    // The current preview is dismissed before the next opens, and with no position the next one is
    // a sheet.
    preview->onAnchorTap = [self, p](qint64 n) {
        // An anchor inside a preview always opens a sheet.
        if (p)
            ModalPage::dismissEnclosing(p);
        if (self)
            self->showAnchorPreview(n, std::nullopt);
    };
    preview->onImageTap = [self](const QString &url) {
        if (self)
            self->openImage(url);
    };
    // A copy of the comment is captured, so the callback stays valid after the preview is gone.
    preview->onToggleClip = [self, c = *comment] {
        if (self)
            self->toggleClip(c);
    };
    preview->onGoToComment = [self, p, no] {
        if (p)
            ModalPage::dismissEnclosing(p);
        if (self)
            self->_return.goToAnchor(no);
    };
    // A position means a popover at that point. For a hover, the chip's rect is also mapped from
    // window to host coordinates and handed to the page.
    if (tapPos) {
        PopoverPage *page = AnchorPreviewSheet::showAsPopover(preview, _context.view, *tapPos);
        if (!hoverOrigin.isNull() && page->parentWidget()) {
            QWidget *host = page->parentWidget();
            page->setHoverOrigin(QRect(host->mapFrom(host->window(), hoverOrigin.topLeft()), hoverOrigin.size()));
        }
    } else
        AnchorPreviewSheet::showAsSheet(preview, _context.view);
}

QCoro::Task<> CommentActions::_rate(Comment comment, bool plus)
{
    // Everything needed after the await is taken into locals first, since this object or the view
    // may be gone when the request returns.
    QPointer<CommentActions> self(this);
    const auto alive = _context.alive;
    auto vm = _context.controller;
    const bool accepted =
        co_await api_service::rateComment(_topicId, QStringLiteral("vbox%1").arg(comment.no), plus ? 1 : 0);
    // Only an accepted vote, with both still alive, is added to the in-memory counts; a refused
    // one changes nothing and says nothing.
    if (accepted && self && alive())
        vm->addVoteInMemory(comment.no, plus);
}

void CommentActions::openImage(const QString &url)
{
    NavigationStack *stack = NavigationStack::rootOf(_context.view);
    // Without a navigation stack above the view nothing opens.
    if (!stack)
        return;
    auto *viewer = new ImageViewerPage(url);
    QPointer<NavigationStack> s(stack);
    // The viewer is the connection's context, so the connection goes with it, and the stack
    // pointer is checked because the stack may be gone first.
    connect(viewer, &ImageViewerPage::closeRequested, viewer, [s, viewer] {
        if (s)
            s->remove(viewer);
    });
    stack->present(viewer);
}

// --- the topic menu and writing

void CommentActions::showMenu()
{
    QPointer<CommentActions> self(this);
    // guarded wraps each menu action so it runs only if this object and the view are still alive
    // when chosen; the lambdas capturing this rely on that check.
    const auto guarded = [self](std::function<void()> action) {
        return [self, action = std::move(action)] {
            if (self && self->_context.alive())
                action();
        };
    };
    TopicMenuActions actions;
    actions.onCompose = guarded([this] { openComposer(); });
    actions.onShowJumpDialog = guarded(_hooks.showJumpDialog);
    actions.onShowFilter = guarded(_hooks.showFilterSheet);
    actions.onReload = guarded(_hooks.reload);
    actions.onOpenInBrowser = guarded([this] { _openTopicInBrowser(); });
    (new TopicMenuSheet(std::move(actions)))->present(_context.view);
}

void CommentActions::_openTopicInBrowser()
{
    openInBrowser(_context.view, comment_text::topicWebUrl(BoardConfig::shared().webOrigin, _topicId));
}

QCoro::Task<> CommentActions::openComposer(std::optional<QString> initialText, std::optional<Comment> repliedComment)
{
    NavigationStack *stack = NavigationStack::rootOf(_context.view);
    // Nothing opens when the view is gone or has no navigation stack.
    if (!_context.alive() || !stack)
        co_return;
    QPointer<CommentActions> self(this);
    const auto viewAlive = _context.alive;
    const auto alive = [self, viewAlive] { return self && viewAlive(); };
    auto vm = _context.controller;
    // Comments up to here were on the board before the reader wrote: none of
    // them can be the one posted now.
    const int heldAtOpen = std::max(vm->lastRemoteNo(), vm->total());
    CommentComposeInputs in;
    in.topicId = _topicId;
    in.topicTitle = vm->title();
    in.initialText = std::move(initialText);
    in.repliedComment = std::move(repliedComment);
    // This waits for the composer to close; an invalid result means nothing was sent.
    const QVariant result = co_await stack->pushAndWait(new CommentComposePage(in));
    if (!alive())
        co_return;
    // Focus goes back to the view after a frame, and the draft is checked whether or not anything
    // was sent.
    _context.afterFrame(this, [view = _context.view] { view->setFocus(Qt::OtherFocusReason); });
    vm->checkDraft();
    if (!result.isValid())
        co_return;

    const QString sent = result.toString();
    try {
        // The new comments are fetched before looking for the sent one; a failed fetch only logs.
        co_await vm->fetchDelta();
    } catch (const std::exception &e) {
        qCDebug(lcDetailView) << "❌ [TopicDetailView] delta after posting failed:" << e.what();
        co_return;
    }
    if (!alive() || sent.trimmed().isEmpty())
        co_return;
    // Comments numbered up to heldAtOpen are ruled out. For example, lastRemoteNo 120 with total
    // 118 gives 120, so only later comments can be the reader's.
    const auto found = compose_rules::findOwnComment(vm->comments(), sent, heldAtOpen);
    if (!found) {
        // The comment was posted but not found among the new ones, so the toast says only that it
        // was posted.
        AppToast::instance().show(_context.view, QStringLiteral("コメントを投稿しました"));
        co_return;
    }
    try {
        // The comment is clipped under the own-comment label's id, or 0 when there is none.
        vm->clipAsOwnComment(vm->comments().at(*found), vm->myCommentLabelId().value_or(0));
    } catch (const std::exception &e) {
        // Posted, but the store refused the clip: said, and nothing else changes.
        qCWarning(lcDetailView) << "❌ [TopicDetailView] own comment not clipped:" << e.what();
        AppToast::instance().show(_context.view, QStringLiteral("保存に失敗しました"));
        co_return;
    }
    // Redraw and the toast come only after the clip is stored.
    _context.redraw();
    AppToast::instance().show(_context.view, QStringLiteral("コメントを投稿し、クリップしました"));
}
