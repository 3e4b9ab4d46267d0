/*
 * Builds the page for writing a comment: a bar whose send button gives way to a spinner while
 * sending, the topic header, the replied comment in a scrolling box when there is one, and the
 * text field. The field opens with the given text or, when none is given, the topic's stored
 * draft. Leaving goes through the navigation stack's pop guard, installed on first show, which
 * asks whether to keep a non-empty text. `_close` sets `_allowPop`, which makes the guard pass and
 * stops `saveDraftForQuit`. Sending trims the text and hands it to `post_handoff`; on success it
 * deletes the draft and removes the page with the text as its result.
 */
#include "ui/reading/commentcomposepage.h"
#include "storage/pendingwrites.h"

#include "core/errors.h"
#include "logic/composerules.h"
#include "logic/pause.h"
#include "storage/cacheservice.h"
#include "ui/kit/alertdialog.h"
#include "ui/kit/appspinner.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/browser.h"
#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"
#include "ui/kit/navigationbar.h"
#include "ui/kit/navigationstack.h"
#include "ui/kit/plaintext.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>


Q_LOGGING_CATEGORY(lcCompose, "lumie.compose")

namespace {

constexpr int kFieldFont = 15;
// The field is at least this many lines of its font tall; see `minHeight` below.
constexpr int kFieldMinLines = 10;
constexpr int kRepliedMaxHeight = 160;

// The text cut to at most `lines` lines of `width`, the last one ending in an ellipsis.
QString elideToLines(const QString &text, const QFont &font, int width, int lines)
{
    // A label not yet laid out (width 0) gives no line breaks to count, so the text comes back
    // whole.
    if (width <= 0)
        return text;
    QTextLayout layout(text, font);
    layout.beginLayout();
    // Lays the text out at `width` and records each line's start and length; `lines` must be 1 or
    // more, since `spans[lines - 1]` is read.
    QList<std::pair<int, int>> spans;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        spans.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    // Already short enough: for example, two laid-out lines against a limit of 2 return the text
    // unchanged.
    if (spans.size() <= lines)
        return text;
    const QFontMetrics fm(font);
    QString out = text.left(spans[lines - 1].first);
    out += fm.elidedText(text.mid(spans[lines - 1].first), Qt::ElideRight, width);
    return out;
}

// A plain-text label in the UI font at the given size and weight, coloured through its palette
// with the secondary label colour.
QLabel *secondaryLabel(const QString &text, int size, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Fonts::ui(size, weight));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Colors::secondaryLabel());
    label->setPalette(pal);
    return label;
}

} // namespace

CommentComposePage::CommentComposePage(const CommentComposeInputs &inputs, Options options, QWidget *parent)
    : QWidget(parent), _inputs(inputs), _options(std::move(options))
{
    // The page paints its Window colour, set to the app background, behind its children.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Colors::background());
    setPalette(pal);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _bar = new NavigationBar(QStringLiteral("コメント入力"), this);
    _bar->setBackText(QStringLiteral("戻る"));
    // Back in the bar takes the same path as Escape and Ctrl+W, so the draft question is asked
    // there too.
    _bar->setOnBack([this] { requestLeave(); });
    auto *sendHost = new QWidget(_bar);
    auto *sendLayout = new QHBoxLayout(sendHost);
    sendLayout->setContentsMargins(0, 0, 0, 0);
    _send = new QToolButton(sendHost);
    _send->setIcon(Icons::icon(IconRole::Send, Colors::blue()));
    _send->setIconSize(QSize(20, 20));
    _send->setFixedSize(44, 44);
    _send->setAutoRaise(true);
    _send->setToolTip(QStringLiteral("送信"));
    _send->setAccessibleName(QStringLiteral("送信"));
    _send->setCursor(Qt::PointingHandCursor);
    connect(_send, &QToolButton::clicked, this, [this] { _goToConfirm(); });
    // The spinner shares the send button's host and takes the button's place while sending; see
    // `_updateSendButton`.
    _spinner = new AppSpinner(18, false, sendHost);
    _spinner->hide();
    sendLayout->addWidget(_send);
    sendLayout->addWidget(_spinner, 0, Qt::AlignCenter);
    _bar->addTrailingWidget(sendHost);
    column->addWidget(_bar);

    auto *body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(16, 12, 16, 16);
    bodyLayout->setSpacing(12);
    column->addWidget(body, 1);

    auto *headerBox = new QWidget(body);
    auto *headerLayout = new QHBoxLayout(headerBox);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(6);
    auto *icon = new QLabel(headerBox);
    icon->setPixmap(Icons::pixmap(IconRole::Document, 16, Colors::secondaryLabel(), devicePixelRatioF()));
    headerLayout->addWidget(icon, 0, Qt::AlignTop);
    // Starts with the full header text; `_elideHeader` cuts it to two lines once the label has a
    // width, and the tool tip keeps the whole title.
    _header = secondaryLabel(headerText(_inputs.topicTitle), 13, QFont::Normal, headerBox);
    _header->setWordWrap(true);
    _header->setToolTip(plainToolTip(_inputs.topicTitle));
    _header->setMinimumWidth(40);
    headerLayout->addWidget(_header, 1);
    bodyLayout->addWidget(headerBox);

    // Only a reply gets this box; otherwise `_replied` stays null.
    if (_inputs.repliedComment) {
        const Comment &c = *_inputs.repliedComment;
        auto *box = new QFrame(body);
        box->setObjectName(QStringLiteral("repliedBox"));
        box->setStyleSheet(QStringLiteral("QFrame#repliedBox{border:1px solid %1;border-radius:8px;}")
                               .arg(Colors::css(Colors::separator())));
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(1, 1, 1, 1);
        auto *scroll = new QScrollArea(box);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *inner = new QWidget(scroll);
        auto *innerLayout = new QVBoxLayout(inner);
        innerLayout->setContentsMargins(10, 8, 10, 8);
        innerLayout->setSpacing(4);
        innerLayout->addWidget(secondaryLabel(repliedHeading(c), 12, QFont::Bold, inner));
        auto *text = new QLabel(c.body.trimmed(), inner);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setFont(Fonts::ui(13));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        innerLayout->addWidget(text);
        innerLayout->addStretch(1);
        scroll->setWidget(inner);
        // A transparent inner widget and viewport let the frame's border and the page background
        // show through the scroll area.
        inner->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        boxLayout->addWidget(scroll);
        // As tall as its text up to a limit; a longer comment scrolls.
        box->setMaximumHeight(kRepliedMaxHeight);
        box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        _replied = box;
        bodyLayout->addWidget(box);
    }

    _ctrl = new QPlainTextEdit(body);
    _ctrl->setPlaceholderText(QStringLiteral("コメントを書く"));
    _ctrl->setFont(Fonts::ui(kFieldFont));
    _ctrl->setTabChangesFocus(true);
    _ctrl->setStyleSheet(QStringLiteral("QPlainTextEdit{border:1px solid %1;border-radius:8px;padding:6px;"
                                        "background:%2;color:%3;}")
                             .arg(Colors::css(Colors::grey4()), Colors::css(Colors::background()),
                                  Colors::css(Colors::label())));
    // Ten lines of the field font, plus the document margin on both sides, plus 14 pixels for the
    // stylesheet's 6-pixel padding and 1-pixel border on each side. For example, 20-pixel line
    // spacing and a margin of 4 give 200 + 8 + 14 = 222.
    const int minHeight = _ctrl->fontMetrics().lineSpacing() * kFieldMinLines
                          + 2 * int(_ctrl->document()->documentMargin()) + 14;
    _ctrl->setMinimumHeight(minHeight);
    bodyLayout->addWidget(_ctrl, 1);
    connect(_ctrl, &QPlainTextEdit::textChanged, this, &CommentComposePage::_updateSendButton);
    // The stack focuses a page it shows: here that is the field.
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(_ctrl);

    // Keys that elsewhere close the tab close this page instead, with its question.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto *shortcut = new QShortcut(keys, this);
        // With this context the keys act only while focus is inside this page.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &CommentComposePage::requestLeave);
    }
    // Ctrl+Return sends, through the same checks as the button.
    auto *sendKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    sendKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(sendKey, &QShortcut::activated, this, [this] { _goToConfirm(); });

    // Both the application's quit signal and a flush of pending writes save the draft;
    // `saveDraftForQuit` does nothing once the page is closing.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &CommentComposePage::saveDraftForQuit);
    _flushSub = pendingWrites().listen([this] { saveDraftForQuit(); });

    _loadDraft();
    // Sets the first visible state: button shown and enabled, spinner hidden.
    _updateSendButton();
}

CommentComposePage::~CommentComposePage() = default;

QString CommentComposePage::headerText(const QString &topicTitle)
{
    return QStringLiteral("「") + topicTitle + QStringLiteral("」に投稿");
}

QString CommentComposePage::repliedHeading(const Comment &comment)
{
    // For example, comment 12 gives "No.12  name  time", with two spaces between the parts.
    return QStringLiteral("No.%1  %2  %3").arg(comment.no).arg(comment.name, comment.postedAt);
}

QString CommentComposePage::text() const
{
    return _ctrl->toPlainText();
}

void CommentComposePage::_loadDraft()
{
    std::optional<QString> draft;
    // A stored draft is read only when no initial text, or an empty one, was given;
    // `compose_rules::startingText` then chooses between the two.
    if (!_inputs.initialText || _inputs.initialText->isEmpty())
        draft = CacheService::loadDraft(_inputs.topicId);
    // Kept so that `saveDraftForQuit` can tell untouched text from changed text.
    _startingText = compose_rules::startingText(_inputs.initialText, draft);
    _ctrl->setPlainText(_startingText);
    // The cursor goes to the end, so typing continues after a reply's anchor text.
    _ctrl->moveCursor(QTextCursor::End);
}

void CommentComposePage::_updateSendButton()
{
    // While sending, the button is hidden and disabled and the spinner stands in its place;
    // clearing `_isSending` reverses all three.
    _send->setVisible(!_isSending);
    _spinner->setVisible(_isSending);
    _send->setEnabled(!_isSending);
}

void CommentComposePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The guard is installed on the first show that finds a navigation stack above the page; until
    // then, each show also refocuses the field.
    if (!_guardInstalled) {
        if (NavigationStack *stack = NavigationStack::of(parentWidget())) {
            _guardInstalled = true;
            QPointer<CommentComposePage> self(this);
            // The guard holds a QPointer, so a destroyed page lets the pop through instead of
            // being called.
            stack->setPopGuard(this, [self] { return !self || self->_mayLeave(); });
        }
        _ctrl->setFocus(Qt::OtherFocusReason);
    }
    // Each show re-elides the header, since the width may have changed while the page was hidden.
    _elideHeader();
}

void CommentComposePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _elideHeader();
}

void CommentComposePage::_elideHeader()
{
    const QString full = headerText(_inputs.topicTitle);
    _header->setText(elideToLines(full, _header->font(), _header->width(), 2));
}

void CommentComposePage::requestLeave()
{
    // On top of a stack, `maybePop` runs the guard (`_mayLeave`), so the question comes from one
    // place. Off the stack, the page checks `_mayLeave` itself and closes with an empty result.
    if (NavigationStack *stack = NavigationStack::of(parentWidget()); stack && stack->currentPage() == this) {
        stack->maybePop();
        return;
    }
    if (_mayLeave())
        _close(QVariant());
}

bool CommentComposePage::_mayLeave()
{
    // Once `_allowPop` is set, every later request passes without asking again.
    if (_allowPop)
        return true;
    if (_ctrl->toPlainText().trimmed().isEmpty()) {
        // Nothing to keep: any stored draft stays as it is.
        _allowPop = true;
        return true;
    }
    // Returns false while the dialog is up; the dialog's answers close the page themselves through
    // `_close`.
    _showSaveDraftDialog();
    return false;
}

void CommentComposePage::_showSaveDraftDialog()
{
    // `_asking` stops a second request, such as a repeated Escape, from opening a second dialog;
    // it is cleared when the dialog is dismissed.
    if (_asking)
        return;
    _asking = true;
    auto *dialog = new AlertDialog(QStringLiteral("下書きに保存しますか？"),
                                   QStringLiteral("入力中のテキストを下書きとして保存できます。"));
    QPointer<CommentComposePage> self(this);
    // The topic id is copied, so the draft can still be deleted after the page is gone.
    const qint64 topicId = _inputs.topicId;
    dialog->addAction(QStringLiteral("はい"), ActionStyle::Default, [self, topicId](const QString &) {
        if (!self)
            return;
        // A draft the profile refuses (read-only, a full disk) would be lost
        // with the page: the page stays with the text, and says so.
        if (!CacheService::saveDraft(topicId, self->_ctrl->toPlainText().trimmed())) {
            AppToast::instance().show(self, QStringLiteral("保存に失敗しました"));
            return;
        }
        self->_close(QVariant());
    });
    dialog->addAction(QStringLiteral("いいえ"), ActionStyle::Destructive, [self, topicId](const QString &) {
        // The text is given up either way; an old draft that stays is said.
        const bool gone = CacheService::deleteDraft(topicId);
        if (!self)
            return;
        if (!gone)
            AppToast::instance().show(self, QStringLiteral("保存に失敗しました"));
        self->_close(QVariant());
    });
    // キャンセル has no handler: nothing is saved and the page stays with its text.
    dialog->addAction(QStringLiteral("キャンセル"));
    connect(dialog, &ModalPage::dismissed, this, [self] {
        if (self)
            self->_asking = false;
    });
    dialog->present(this);
}

void CommentComposePage::_close(const QVariant &result)
{
    // Set first, so the stack's guard passes when `remove` pops this page and `saveDraftForQuit`
    // stores nothing.
    _allowPop = true;
    // On a stack, the result goes to `remove`; off any stack, the page hides and deletes itself
    // later.
    if (NavigationStack *stack = NavigationStack::of(parentWidget()); stack && stack->contains(this)) {
        stack->remove(this, result);
        return;
    }
    hide();
    deleteLater();
}

QCoro::Task<> CommentComposePage::_goToConfirm()
{
    const QString text = _ctrl->toPlainText().trimmed();
    // An empty trimmed text or a send already running does nothing, so repeated clicks or
    // Ctrl+Return cannot hand the text off twice.
    if (text.isEmpty() || _isSending)
        co_return;
    _isSending = true;
    _updateSendButton();
    QPointer<CommentComposePage> self(this);
    // One turn of the event loop, so the spinner shows before the browser starts.
    co_await pauseFor(this, std::chrono::milliseconds(0));
    if (!self)
        co_return;

    post_handoff::Options handoff;
    // A page no browser opened leaves the draft and says so: a dead 送信 reads as sent.
    handoff.open = _options.open ? _options.open : [this](const QUrl &url) { return browser::open(this, url); };
    handoff.now = _options.now;
    bool opened = false;
    // A throw from the hand-off counts as not opened: it is logged, and the page returns to its
    // ready state with the text intact.
    try {
        opened = post_handoff::handOff(text, _inputs.topicId, handoff);
    } catch (const std::exception &e) {
        qCDebug(lcCompose).noquote() << QStringLiteral("Failed to launch desktop browser post: ") + QString::fromUtf8(e.what());
    }
    // Checked again, since the page may have been destroyed while the hand-off ran.
    if (!self)
        co_return;
    if (opened) {
        // The text went to the board's form; a draft that could not be
        // deleted would come back in the next reply, so it is said.
        if (!CacheService::deleteDraft(_inputs.topicId))
            AppToast::instance().show(this, QStringLiteral("保存に失敗しました"));
        // The trimmed text is the page's result.
        _close(QVariant(text));
        co_return;
    }
    // Not opened: sending ends and the field keeps the text, so the reader can try again.
    _isSending = false;
    _updateSendButton();
}

void CommentComposePage::saveDraftForQuit()
{
    // A page already closing keeps no draft: the question was answered or the text was sent.
    if (_allowPop)
        return;
    const QString text = _ctrl->toPlainText();
    // `keepsTextOnQuit` compares the text with the starting text; the draft is stored trimmed, as
    // the はい answer stores it.
    if (compose_rules::keepsTextOnQuit(text, _startingText))
        CacheService::saveDraft(_inputs.topicId, text.trimmed());
}
