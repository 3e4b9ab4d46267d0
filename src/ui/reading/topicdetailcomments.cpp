// What the detail view does to or from one comment: the tile's actions, the
// comment action sheet and clipping, the reply list, the anchor preview as a
// sheet or a popover at the pointer, going to an anchored comment with a way
// back, votes and the image viewer.
#include "board/apiservice.h"
#include "board/boardconfig.h"
#include "core/errors.h"
#include "core/json.h"
#include "logic/readingposition.h"
#include "logic/topicdetailcontroller.h"
#include "logic/topicpages.h"
#include "storage/blockservice.h"
#include "storage/settingsservice.h"
#include "storage/storageapi.h"
#include "ui/kit/actionsheet.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/navigationstack.h"
#include "ui/kit/noticebar.h"
#include "ui/reading/anchorpreview.h"
#include "ui/reading/commenttile.h"
#include "ui/reading/imageviewer.h"
#include "ui/reading/replylist.h"
#include "ui/reading/topicdetailpage.h"
#include "ui/reading/topicdetailview.h"
#include "core/weburl.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

// Declared only; the warnings and debug lines below are written under this category.
Q_DECLARE_LOGGING_CATEGORY(lcDetailView)

namespace {
// The clip label with this exact name is never offered in the label chooser of _handleClipAction:
// rows whose name matches it are dropped before the count and the sheet.
const QString kMyCommentLabel = QStringLiteral("📝マイコメント");

// Only web addresses reach the browser.
void openInBrowser(const QString &address)
{
    // An address that webUrl does not turn into a valid QUrl is dropped silently: no browser opens
    // and the reader sees no message.
    if (const QUrl url = webUrl(address); url.isValid())
        QDesktopServices::openUrl(url);
}
} // namespace

// Gives a tile its state from the controller and routes its gestures back to this view. Every
// callback holds QPointers and checks them first, so a tap that arrives after the view or the tile
// is gone does nothing.
void TopicDetailView::_setupTile(CommentTile *tile)
{
    const int no = tile->commentNo();
    tile->setUserStatus(_vm->getUserStatus(no));
    // The highlight lasts only while _highlightNo names this tile; _goToAnchor sets it and its
    // single-shot timer clears it, and both redraw.
    tile->setHighlighted(_highlightNo && *_highlightNo == no);
    // The anchor check is stored in the tile, so it holds the controller weakly: once the
    // controller is gone, every anchor reports as missing instead of keeping the controller alive.
    std::weak_ptr<TopicDetailController> vm = _vm;
    tile->setAnchorExists([vm](int n) {
        const auto c = vm.lock();
        return c && c->holdsNo(n);
    });
    QPointer<TopicDetailView> self(this);
    QPointer<CommentTile> t(tile);
    tile->onLongPress = [self, t] {
        if (self && t)
            self->_showCommentActionSheet(t->comment());
    };
    tile->onAnchorTap = [self](int n, QPoint windowPos) {
        if (self)
            self->_showAnchorPreview(n, windowPos);
    };
    tile->onImageTap = [self](const QString &url) {
        if (self)
            self->_openImage(url);
    };
    tile->onRepliesTap = [self](const QList<int> &nos) {
        if (self)
            self->_showRepliesList(nos);
    };
    tile->onVote = [self, t](bool plus) {
        if (self && t)
            self->_rate(t->comment(), plus);
    };
}

// Maps the current page's scroll offset to a comment through that page's measurements.
// positionOnPage gives an index within the page's slice of _displayed, and range.first turns it
// into an index of the whole list. For example, a slice starting at 100 with itemIndex 3 yields
// _displayed[103].no. It is empty while nothing is loaded, the page widget is missing or not laid
// out, or the offset falls on no item.
std::optional<int> TopicDetailView::_currentVisibleCommentNo()
{
    if (_vm->comments().isEmpty())
        return std::nullopt;
    TopicDetailPage *w = currentPageWidget();
    const auto range = topic_pages::pageRange(_currentPage, int(_displayed.size()));
    if (!w || range.size() <= 0 || !w->isLaidOut())
        return std::nullopt;
    const auto p = reading::positionOnPage(_measForPage(_currentPage), range.size(), w->offset());
    if (!p)
        return std::nullopt;
    return _displayed.at(range.first + p->itemIndex).no;
}

void TopicDetailView::_showCommentActionSheet(const Comment &comment)
{
    auto *sheet = new ActionSheet();
    QPointer<TopicDetailView> self(this);
    // Whether the comment is clipped decides both the first action's wording and its style:
    // removing a clip is shown as destructive.
    const bool clipped = _vm->isClipped(comment.no);
    sheet->addAction(
        clipped ? QStringLiteral("クリップから削除する") : QStringLiteral("クリップに登録する"),
        [self, comment] {
            if (self)
                self->_handleClipAction(comment);
        },
        clipped ? ActionStyle::Destructive : ActionStyle::Normal);
    sheet->addAction(QStringLiteral("このコメントに返信"), [self, comment] {
        if (self && !self->_disposed)
            self->_openPostDialog(QStringLiteral(">>%1").arg(comment.no), comment);
    });
    sheet->addAction(
        QStringLiteral("通報して非表示にする"),
        [self, comment, topicId = _inputs.topicId] {
            try {
                BlockService::addBlockedComment(topicId, comment.no);
            } catch (const LumieError &e) {
                // The stored list is unreadable: not overwritten; hidden for this view only.
                qCWarning(lcDetailView) << "⚠️ [TopicDetailView] hiding not stored:" << e.what();
            }
            // The block is stored before the view is checked, so it is kept even if the view
            // closed while the sheet was open; only the in-view hiding and the report form need
            // the view.
            if (!self)
                return;
            self->_blockedNos.insert(comment.no);
            self->_redraw();
            // The report form opens only after the comment is hidden and the view redrawn.
            openInBrowser(BoardConfig::shared().reportFormUrl);
        },
        ActionStyle::Destructive);
    sheet->setCancelAction(QStringLiteral("キャンセル"), ActionStyle::Destructive);
    sheet->present(this);
}

// Any user status other than none means the action just toggles the existing clip. Otherwise the
// labels are fetched synchronously and a failed fetch is only logged, which leaves the list empty.
void TopicDetailView::_handleClipAction(const Comment &comment)
{
    if (_vm->getUserStatus(comment.no) != CommentUserStatus::none) {
        _vm->toggleClip(comment);
        _redraw();
        return;
    }
    struct Label {
        qint64 id;
        QString name;
    };
    QList<Label> labels;
    try {
        for (const Json &row : api_service::getClipLabels()) {
            const QString name = json::optString(row, "name").value_or(QString());
            if (name != kMyCommentLabel)
                labels.append({json::optInt(row, "id").value_or(0), name});
        }
    } catch (const std::exception &e) {
        qCDebug(lcDetailView) << "❌ [TopicDetailView] clip labels:" << e.what();
    }
    // With zero or one remaining label there is nothing to choose, so the comment is clipped with
    // label id 0 at once. A failed fetch takes this path too.
    if (labels.size() <= 1) {
        _vm->toggleClip(comment, 0);
        _redraw();
        return;
    }
    auto *sheet = new ActionSheet(QStringLiteral("ラベルを選択してクリップ"));
    QPointer<TopicDetailView> self(this);
    for (const Label &label : std::as_const(labels)) {
        // A row whose id and name were both missing (read as 0 and empty above) is shown under a
        // fixed fallback title.
        const QString text = label.id == 0 && label.name.isEmpty() ? QStringLiteral("未分類") : label.name;
        sheet->addAction(text, [self, comment, id = label.id] {
            if (!self)
                return;
            self->_vm->toggleClip(comment, id);
            self->_redraw();
        });
    }
    sheet->setCancelAction(QStringLiteral("キャンセル"), ActionStyle::Destructive);
    sheet->present(this);
}

// Numbers the controller does not hold are skipped; the toast appears only when none of them is
// found. The sheet's callbacks route back into this view, so a reply list can open another reply
// list, a preview or a jump.
void TopicDetailView::_showRepliesList(const QList<int> &nos)
{
    QList<Comment> found;
    for (int n : nos)
        if (const auto c = _vm->getCommentByNo(n))
            found.append(*c);
    if (found.isEmpty()) {
        AppToast::instance().show(this, QStringLiteral("返信コメントが見つかりません"));
        return;
    }
    auto *list = new ReplyListSheet(found, SettingsService::instance());
    QPointer<TopicDetailView> self(this);
    list->onAnchorTap = [self](int n, QPoint windowPos) {
        if (self)
            self->_showAnchorPreview(n, windowPos);
    };
    list->onImageTap = [self](const QString &url) {
        if (self)
            self->_openImage(url);
    };
    list->onRepliesTap = [self](const QList<int> &more) {
        if (self)
            self->_showRepliesList(more);
    };
    list->onJump = [self](int n) {
        if (self)
            self->_jumpToCommentNo(n);
    };
    ReplyListSheet::show(list, this);
}

// With a tap position the preview opens as a popover at that window point; without one it opens as
// a sheet. Anchors tapped inside a preview pass no position, so nested previews are always sheets.
void TopicDetailView::_showAnchorPreview(int no, std::optional<QPoint> tapPos)
{
    const auto comment = _vm->getCommentByNo(no);
    if (!comment) {
        AppToast::instance().show(this, QStringLiteral("読み込まれていないコメントです"));
        return;
    }
    // The second argument is true when the comment has any user status other than none.
    auto *preview = new AnchorPreviewSheet(*comment, _vm->getUserStatus(no) != CommentUserStatus::none);
    QPointer<TopicDetailView> self(this);
    QPointer<AnchorPreviewSheet> p(preview);
    preview->onAnchorTap = [self, p](int n) {
        // An anchor inside a preview always opens a sheet.
        if (p)
            ModalPage::dismissEnclosing(p);
        if (self)
            self->_showAnchorPreview(n, std::nullopt);
    };
    preview->onImageTap = [self](const QString &url) {
        if (self)
            self->_openImage(url);
    };
    preview->onToggleClip = [self, c = *comment] {
        if (self)
            self->_handleClipAction(c);
    };
    // The preview is dismissed before the jump, so the jump is not made while the preview still
    // covers the view.
    preview->onGoToComment = [self, p, no] {
        if (p)
            ModalPage::dismissEnclosing(p);
        if (self)
            self->_goToAnchor(no);
    };
    if (tapPos)
        _showDesktopAnchorPopover(preview, *tapPos);
    else
        AnchorPreviewSheet::showAsSheet(preview, this);
}

void TopicDetailView::_showDesktopAnchorPopover(AnchorPreviewSheet *preview, QPoint windowPos)
{
    AnchorPreviewSheet::showAsPopover(preview, this, windowPos);
}

// Records where to come back to, jumps, highlights the target for _highlightMs and offers a way
// back in the notice bar. The timer is created once and restarted on each jump, so a second jump
// inside the window keeps the highlight on the new comment for the full time.
void TopicDetailView::_goToAnchor(int no)
{
    // A jump from where no comment is in sight has no way back, not the
    // way back of an earlier jump.
    _returnNo.reset();
    if (const auto visible = _currentVisibleCommentNo())
        _returnNo = *visible;
    _jumpToCommentNo(no);
    _highlightNo = no;
    _redraw();
    if (!_highlightTimer) {
        _highlightTimer = new QTimer(this);
        _highlightTimer->setSingleShot(true);
        connect(_highlightTimer, &QTimer::timeout, this, [this] {
            _highlightNo.reset();
            _redraw();
        });
    }
    _highlightTimer->start(_highlightMs);
    QPointer<TopicDetailView> self(this);
    // Any earlier notice bar is hidden first, so only the latest jump's notice is shown.
    NoticeBar::hideFrom(this);
    // The back action reads _returnNo when tapped, not when shown, so it follows the latest jump.
    NoticeBar::show(this, QStringLiteral("移動しました"), QStringLiteral("元の位置に戻る"), [self] {
        if (self && self->_returnNo)
            self->_jumpToCommentNo(*self->_returnNo);
    });
}

// The vote id is "vbox" followed by the comment number: comment 25 gives "vbox25", and plus is
// sent as 1, minus as 0. The controller is copied so it stays alive across the await; the vote is
// counted in memory only if the server accepted it and the view still exists.
QCoro::Task<> TopicDetailView::_rate(Comment comment, bool plus)
{
    QPointer<TopicDetailView> self(this);
    auto vm = _vm;
    const bool accepted =
        co_await api_service::rateComment(_inputs.topicId, QStringLiteral("vbox%1").arg(comment.no), plus ? 1 : 0);
    if (accepted && self && !_disposed)
        vm->addVoteInMemory(comment.no, plus);
}

// With no navigation stack above this view, nothing opens.
void TopicDetailView::_openImage(const QString &url)
{
    NavigationStack *stack = NavigationStack::rootOf(this);
    if (!stack)
        return;
    auto *viewer = new ImageViewerPage(url);
    QPointer<NavigationStack> s(stack);
    // The connection's context is the viewer, so it ends with the viewer; the stack is held by
    // QPointer and is not touched once it is gone.
    connect(viewer, &ImageViewerPage::closeRequested, viewer, [s, viewer] {
        if (s)
            s->remove(viewer);
    });
    stack->present(viewer);
}
