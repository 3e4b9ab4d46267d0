/*
 * Builds a sheet listing comments as full tiles in a scrolling column, under a header with the
 * reply count and a close button. Each tile forwards anchor, image and reply taps to the sheet's
 * public callbacks. A tap on a tile closes the sheet first and then calls onJump with the tile's
 * number. setCollapsedRules can later mute chosen tiles, and show wraps a built list in a
 * draggable bottom sheet and presents it.
 */
#include "ui/reading/replylist.h"

#include <QPointer>

#include "storage/settingsservice.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/bottomsheet.h"
#include "ui/kit/colors.h"
#include "ui/kit/kitstyle.h"
#include "ui/kit/readingcolors.h"
#include "ui/kit/transientscrollbar.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"
#include "ui/reading/commenttile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

ReplyListSheet::ReplyListSheet(const QList<Comment> &comments, const SettingsService &settings, QWidget *parent)
    : QWidget(parent), _count(int(comments.size())), _background(settings.backgroundColor())
{
    readingcolors::apply(this, settings);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 4, 12, 8);
    auto *title = new QLabel(headerText(), this);
    title->setFont(Fonts::ui(16, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(Colors::css(settings.getTextColor())));
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("close"));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setIconSize(QSize(24, 24));
    close->setIcon(Icons::icon(IconRole::CircleClose, Colors::grey()));
    close->setToolTip(QStringLiteral("閉じる"));
    close->setAccessibleName(QStringLiteral("返信一覧を閉じる"));
    connect(close, &QToolButton::clicked, this, [this] { _close(); });
    header->addWidget(title);
    header->addStretch();
    header->addWidget(close);
    outer->addLayout(header);
    outer->addWidget(new KitSeparator(Qt::Horizontal, this));

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Transparent so the colours that readingcolors sets on the sheet show through the scroll area
    // and its viewport.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *inner = new QWidget;
    accessibility::setRole(inner, QAccessible::List);
    inner->setAccessibleName(headerText());
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const auto &comment : comments) {
        auto *tile = new CommentTile(comment, settings.fontSize(), inner);
        // The scroll area's style sheet stops the sheet's palette on its way
        // down: each tile takes the reading colours itself.
        readingcolors::apply(tile, settings);
        // Answers true for every anchor number.
        tile->setAnchorExists([](int) { return true; });
        tile->setTextSelectable(true); // a drag here selects, never swipes
        const qint64 no = comment.no;
        tile->onTap = [this, no] {
            // onJump is copied before _close, so the call does not depend on the sheet's members
            // after it is dismissed.
            const auto jump = onJump;
            _close();
            if (jump)
                jump(no);
        };
        // The callbacks are read at tap time, so they may be set after construction; any that are
        // unset do nothing.
        tile->onAnchorTap = [this](qint64 n, QPoint pos) {
            if (onAnchorTap)
                onAnchorTap(n, pos);
        };
        tile->onImageTap = [this](const QString &url) {
            if (onImageTap)
                onImageTap(url);
        };
        tile->onRepliesTap = [this](const QList<qint64> &nos) {
            if (onRepliesTap)
                onRepliesTap(nos);
        };
        // Separators go only between tiles, never before the first one.
        if (!_tiles.isEmpty())
            column->addWidget(new KitSeparator(Qt::Horizontal, inner));
        column->addWidget(tile);
        _tiles.append(tile);
    }
    // The stretch keeps a short list at the top of the scroll area.
    column->addStretch();
    scroll->setWidget(inner);
    // The thin bar of the other comment sheets, in the reading colours (the
    // style's own bar drew light outlines on the black page).
    readingcolors::apply(new TransientScrollBar(scroll), settings);
    outer->addWidget(scroll, 1);
}

void ReplyListSheet::setCollapsedRules(const QHash<qint64, QString> &ruleLabels)
{
    for (CommentTile *tile : std::as_const(_tiles)) {
        // Tiles with no label, or an empty one, are left as they are.
        const QString label = ruleLabels.value(tile->commentNo());
        if (label.isEmpty())
            continue;
        tile->setMute(label, true);
        // The guarded pointer means a tile destroyed before the click is not touched; the click
        // opens the tile by clearing its mute.
        QPointer<CommentTile> t(tile);
        tile->onOpenMuted = [t, label] {
            if (t)
                t->setMute(label, false);
        };
    }
}

QString ReplyListSheet::headerText() const { return QStringLiteral("%1件の返信").arg(_count); }

void ReplyListSheet::_close() { ModalPage::dismissEnclosing(this); }

BottomSheet *ReplyListSheet::show(ReplyListSheet *list, QWidget *context)
{
    // The sheet takes the list widget, and its colour is the background captured at construction.
    auto *sheet = new BottomSheet(list, 0.6);
    sheet->setDraggable(0.4, 0.9);
    sheet->setSheetColor(list->_background);
    sheet->present(context);
    return sheet;
}
