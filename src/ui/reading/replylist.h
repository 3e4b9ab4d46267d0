#pragma once
// The replies to a comment as full comment tiles in a draggable sheet
// ("N件の返信"). Tiles get no status icon, inert votes, no long press and
// blue chips throughout; tapping one closes the sheet, then jumps to it.
#include "core/records.h"

#include <QHash>
#include <QWidget>

#include <functional>

class BottomSheet;
class CommentTile;
class SettingsService;

class ReplyListSheet : public QWidget {
    Q_OBJECT
public:
    ReplyListSheet(const QList<Comment> &comments, const SettingsService &settings, QWidget *parent = nullptr);

    std::function<void(qint64 no, QPoint windowPos)> onAnchorTap;
    std::function<void(const QString &url)> onImageTap;
    std::function<void(const QList<qint64> &nos)> onRepliesTap;
    std::function<void(qint64 no)> onJump; // after the sheet has closed

    QString headerText() const;
    // Replies a mute rule hides, by number: collapsed to the rule's line,
    // opened in the list by a click.
    void setCollapsedRules(const QHash<qint64, QString> &ruleLabels);
    QList<CommentTile *> tiles() const { return _tiles; }

    // In a sheet at 60 % of the height, draggable between 40 and 90 %, on
    // the user's background colour.
    static BottomSheet *show(ReplyListSheet *list, QWidget *context);

private:
    void _close();

    int _count;
    QColor _background;
    QList<CommentTile *> _tiles;
};
