/*
 * Gives comment tiles their own accessible interface by registering a Qt accessibility factory.
 * The factory wraps any object whose class name is CommentTile in an interface whose text and
 * focus state are read from the tile on each query. Tiles get this interface only once
 * installCommentTileAccessible has run.
 */
#include "ui/reading/commenttileaccessible.h"

#include "logic/commenttext.h"
#include "ui/reading/commenttile.h"

#include <QAccessibleWidget>

namespace {

class CommentTileAccessible : public QAccessibleWidget {
public:
    explicit CommentTileAccessible(CommentTile *tile) : QAccessibleWidget(tile, QAccessible::ListItem) {}

    QString text(QAccessible::Text t) const override
    {
        // The cast holds because tileFactory builds this interface only for CommentTile objects.
        const auto *tile = static_cast<const CommentTile *>(widget());
        switch (t) {
        case QAccessible::Name:
            return comment_text::accessibleName(tile->comment(), tile->userStatus(), tile->collapsedRule());
        case QAccessible::Description:
            return comment_text::accessibleText(tile->comment(), tile->collapsedRule());
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Every tile is announced as focusable, while focused follows the tile's own focus mark
        // rather than Qt keyboard focus.
        s.focusable = true;
        s.focused = static_cast<const CommentTile *>(widget())->isFocusMarked();
        return s;
    }
};

QAccessibleInterface *tileFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("CommentTile") && object && object->isWidgetType())
        return new CommentTileAccessible(static_cast<CommentTile *>(object));
    // Returning null leaves other objects to any other factory or Qt's default interface.
    return nullptr;
}

} // namespace

void installCommentTileAccessible()
{
    // A function-local static is initialised once, so repeated calls install the factory a single
    // time.
    static const bool installed = [] {
        QAccessible::installFactory(tileFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
