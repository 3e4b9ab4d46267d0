#pragma once
// Copying comments: a comment's plain text and its address on the board's
// web site to the clipboard, the comment in a sheet whose text the reader
// can select ("テキストを選択"), and Ctrl+C, which copies a text selection
// where there is one, else the comment under the pointer or the reading
// view's focused comment, whichever the reader chose last. The plain form is comment_text's.
#include "core/records.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class BottomSheet;
class CommentTile;
class QWidget;

namespace comment_copy {

// Puts the comment's plain text on the clipboard and says so in a toast over
// `context`; a comment a mute rule keeps collapsed is not copied (said too).
void copyBody(QWidget *context, const Comment &comment, const QString &collapsedRule);
// The comment's address on the board's web site.
void copyLink(QWidget *context, qint64 topicId, qint64 no);
// The comment's header and plain text in a sheet, the text selectable with
// the mouse and the keyboard.
BottomSheet *showSelectable(QWidget *context, const Comment &comment);

inline QString copiedText() { return QStringLiteral("コピーしました"); }
inline QString collapsedNotCopiedText() { return QStringLiteral("ミュート中のコメントです。開くとコピーできます"); }

} // namespace comment_copy

// Ctrl+C for one reading view, watched application-wide so that the comment
// under the pointer is copied wherever the keyboard focus is. A widget with
// a selected text keeps its own Ctrl+C.
class CommentCopyKeys : public QObject {
    Q_OBJECT
public:
    struct Focused {
        Comment comment;
        QString collapsedRule;
    };
    // `focused`: the view's focused comment, asked while the focus is in `view`.
    CommentCopyKeys(QWidget *view, std::function<std::optional<Focused>()> focused);
    ~CommentCopyKeys() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::optional<qint64> _focusedNo() const;
    CommentTile *_pointedTile() const;

    QPointer<QWidget> _view;
    std::function<std::optional<Focused>()> _focused;
    // The focused comment when the pointer last came onto a comment.
    std::optional<qint64> _focusedWhenPointed;
};
