/*
 * Copies a comment's body or web link to the clipboard with a toast, and shows a comment's text in
 * a draggable bottom sheet where any part can be selected. `CommentCopyKeys` filters the events of
 * the whole application. It tracks the tile under the pointer from Enter and Leave events, in a
 * static pointer shared by all instances. On the Copy key in the view's window, it copies a mouse
 * selection in a tile first, then the pointed tile if keyboard focus has not moved since the
 * pointer arrived, and otherwise the focused comment. Text fields and labels holding a selection
 * keep Copy for themselves.
 */
#include "ui/reading/commentcopy.h"

#include "board/boardconfig.h"
#include "logic/commenttext.h"
#include "storage/settingsservice.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/bottomsheet.h"
#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"
#include "ui/kit/kitstyle.h"
#include "ui/kit/readingcolors.h"
#include "ui/reading/commenttile.h"
#include "ui/reading/tileselection.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Each copy goes through here, so each one is confirmed with the same toast.
void putOnClipboard(QWidget *context, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    AppToast::instance().show(context, comment_copy::copiedText());
}

// A text field or label with selected text: Ctrl+C is its own.
bool holdsSelection(const QWidget *w)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(w))
        return line->hasSelectedText();
    if (const auto *text = qobject_cast<const QTextEdit *>(w))
        return text->textCursor().hasSelection();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        return plain->textCursor().hasSelection();
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return label->hasSelectedText();
    return false;
}

// The tile the pointer is over, from the tiles' enter and leave events: a
// page or sheet laid over a tile makes it leave.
QPointer<CommentTile> &tileUnderPointer()
{
    // One pointer for the whole application, shared by every `CommentCopyKeys`; the QPointer
    // clears itself if the tile is destroyed.
    static QPointer<CommentTile> tile;
    return tile;
}

} // namespace

namespace comment_copy {

void copyBody(QWidget *context, const Comment &comment, const QString &collapsedRule)
{
    const auto text = comment_text::copyText(comment, collapsedRule);
    // When `copyText` gives no text for the comment and its collapsed rule, nothing goes on the
    // clipboard and the reader gets the not-copied toast instead.
    if (!text) {
        AppToast::instance().show(context, collapsedNotCopiedText());
        return;
    }
    putOnClipboard(context, *text);
}

void copyLink(QWidget *context, qint64 topicId, qint64 no)
{
    const QUrl url = comment_text::commentWebUrl(BoardConfig::shared().webOrigin, topicId, no);
    if (!url.isValid()) {
        // A configured origin that is no web address gives no link to copy.
        AppToast::instance().show(context, QStringLiteral("リンクを作れませんでした"));
        return;
    }
    // Fully encoded, so any characters outside ASCII in the address are percent-encoded.
    putOnClipboard(context, url.toString(QUrl::FullyEncoded));
}

BottomSheet *showSelectable(QWidget *context, const Comment &comment)
{
    const SettingsService &settings = SettingsService::instance();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("selectableComment"));
    // The sheet takes the reading colours and font size from the settings, so the text looks as it
    // does in the reading view.
    readingcolors::apply(content, settings);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 4, 12, 8);
    auto *title = new QLabel(QStringLiteral("No.%1  %2  %3").arg(comment.no).arg(comment.name, comment.postedAt), content);
    title->setTextFormat(Qt::PlainText);
    title->setFont(Fonts::ui(13));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(Colors::css(Colors::secondaryOn(settings.getTextColor()))));
    auto *close = new QToolButton(content);
    close->setObjectName(QStringLiteral("close"));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setIconSize(QSize(24, 24));
    close->setIcon(Icons::icon(IconRole::CircleClose, Colors::grey()));
    close->setToolTip(QStringLiteral("閉じる"));
    close->setAccessibleName(QStringLiteral("閉じる"));
    header->addWidget(title, 1);
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(new KitSeparator(Qt::Horizontal, content));

    // A read-only plain-text edit lets both the mouse and the keyboard select any part of the
    // text.
    auto *text = new QPlainTextEdit(comment_text::plainText(comment), content);
    text->setObjectName(QStringLiteral("selectableText"));
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setFrameShape(QFrame::NoFrame);
    text->setFont(Fonts::ui(int(settings.fontSize())));
    text->setAccessibleName(QStringLiteral("No.%1 の本文").arg(comment.no));
    QPalette pal = text->palette();
    pal.setColor(QPalette::Base, settings.backgroundColor());
    pal.setColor(QPalette::Text, settings.getTextColor());
    text->setPalette(pal);
    text->document()->setDocumentMargin(16);
    column->addWidget(text, 1);

    auto *sheet = new BottomSheet(content, 0.6);
    sheet->setDraggable(0.4, 0.9);
    sheet->setSheetColor(settings.backgroundColor());
    QObject::connect(close, &QToolButton::clicked, sheet, [sheet] { sheet->dismiss(); });
    sheet->present(context);
    // Focus goes to the text after presenting, so keyboard selection and Ctrl+C work at once.
    text->setFocus(Qt::OtherFocusReason);
    return sheet;
}

} // namespace comment_copy

CommentCopyKeys::CommentCopyKeys(QWidget *view, std::function<std::optional<Focused>()> focused)
    : QObject(view), _view(view), _focused(std::move(focused))
{
    // Watches every object of the application, so tile Enter and Leave events and Copy key presses
    // from any widget are seen; the destructor removes the filter.
    qApp->installEventFilter(this);
}

CommentCopyKeys::~CommentCopyKeys() { qApp->removeEventFilter(this); }

std::optional<qint64> CommentCopyKeys::_focusedNo() const
{
    // With no `_focused` callback set, no comment counts as focused.
    const auto focused = _focused ? _focused() : std::nullopt;
    return focused ? std::optional<qint64>(focused->comment.no) : std::nullopt;
}

CommentTile *CommentCopyKeys::_pointedTile() const
{
    if (!tileUnderPointer())
        return nullptr;
    // What is under the pointer now: a page scrolled under a still pointer
    // brings other comments there without an enter or leave event.
    for (QWidget *w = QApplication::widgetAt(QCursor::pos()); w; w = w->parentWidget()) {
        if (auto *tile = qobject_cast<CommentTile *>(w))
            return tile->isVisible() && tile->window() == _view->window() ? tile : nullptr;
    }
    return nullptr;
}

bool CommentCopyKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        if (auto *tile = qobject_cast<CommentTile *>(watched)) {
            if (event->type() == QEvent::Enter) {
                tileUnderPointer() = tile;
                // Remembers which comment had focus when the pointer arrived, so a later Copy can
                // tell whether the keys have moved focus since.
                _focusedWhenPointed = _focusedNo();
            } else if (tileUnderPointer() == tile) {
                tileUnderPointer() = nullptr;
            }
        }
        // Enter and Leave are never consumed.
        return false;
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !_view || !_view->isVisible())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!key->matches(QKeySequence::Copy))
        return false;
    auto *target = static_cast<QWidget *>(watched);
    // Other windows, and widgets holding their own selection, keep the normal Copy.
    if (target->window() != _view->window() || holdsSelection(QApplication::focusWidget()))
        return false;
    // Text selected in a comment with the mouse (the reply list).
    if (TileSelection *selection = TileSelection::current()) {
        QGuiApplication::clipboard()->setText(selection->selectedText());
        AppToast::instance().show(_view, comment_copy::copiedText());
        return true;
    }
    QWidget *focus = QApplication::focusWidget();
    const bool focusInView = focus && (focus == _view || _view->isAncestorOf(focus));
    // The focused comment counts only while keyboard focus is inside the view.
    const auto focused = focusInView && _focused ? _focused() : std::nullopt;
    // The newer choice wins: the comment the pointer came onto, in any view
    // of the window or a sheet over it, unless the keys moved the focused
    // comment since (the pointer resting over the page is no choice then).
    const bool focusMovedSince = focused && _focusedWhenPointed != focused->comment.no;
    if (CommentTile *tile = _pointedTile(); tile && !focusMovedSince) {
        comment_copy::copyBody(tile, tile->comment(), tile->collapsedRule());
        return true;
    }
    // With no pointed tile and no focused comment, the key press passes on unconsumed.
    if (!focused)
        return false;
    comment_copy::copyBody(_view, focused->comment, focused->collapsedRule);
    return true;
}
