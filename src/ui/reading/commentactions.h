#pragma once
// What the reader does to or from one comment in the reading view, and the
// writing that starts there: each tile's actions and state, the comment
// action sheet (clip, reply, report and hide), clipping under a chosen label,
// the reply list, the anchor preview (a popover at the pointer or a sheet),
// votes, the image viewer, the topic menu, and the hand-off to the composer
// with what follows its return (newer comments, the reader's own comment
// clipped under "📝マイコメント").
#include "core/records.h"
#include "ui/reading/readingcontext.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

class CommentReturn;
class CommentTile;

class CommentActions : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The reader reported the comment: it is hidden in this topic.
        std::function<void(qint64 no)> hideComment;
        // The reader opened a muted comment: it shows in full in this view.
        std::function<void(qint64 no)> openMuted;
        // The topic menu's other entries.
        std::function<void()> showJumpDialog;
        std::function<void()> showFilterSheet;
        std::function<void()> reload;
    };
    CommentActions(ReadingContext context, Hooks hooks, qint64 topicId, CommentReturn &returner, QObject *parent);

    // Gives a tile its actions and state (status, anchors, highlight).
    void setupTile(CommentTile *tile);

    void showActionSheet(const Comment &comment);
    // The rule a comment is collapsed by, or empty when it shows in full
    // (not muted, opened, or clipped: a clip is never hidden).
    QString collapsedRule(const Comment &comment) const;
    // "この名前をミュート": a 名前 rule for the comment's name, at once.
    void muteName(const Comment &comment);
    void toggleClip(const Comment &comment);
    void showReplies(const QList<qint64> &nos);
    // With a pointer position (window coordinates) a popover, else a sheet.
    // Hovered: the popover closes as the pointer leaves the chip (`hoverOrigin`,
    // window coordinates) and the panel.
    void showAnchorPreview(qint64 no, std::optional<QPoint> tapPos, QRect hoverOrigin = {});
    void openImage(const QString &url);
    // The topic menu: compose, jump, filter, reload, open in the browser.
    void showMenu();
    // Pushes the composer and waits for it; a text that came back was handed
    // to the board's form: newer comments are fetched and the reader's own
    // comment is clipped under "📝マイコメント".
    QCoro::Task<> openComposer(std::optional<QString> initialText = std::nullopt,
                               std::optional<Comment> repliedComment = std::nullopt);

private:
    QCoro::Task<> _rate(Comment comment, bool plus);
    void _openTopicInBrowser();

    ReadingContext _context;
    Hooks _hooks;
    qint64 _topicId;
    CommentReturn &_return;
};
