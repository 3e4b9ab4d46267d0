/*
 * Keeps a column of topic tiles in step with a list of topic maps. sync takes each topic's key,
 * reuses the tile already held under that key (handing it the new map) or builds one through the
 * factory, and retires tiles whose keys are gone. It then reorders the layout and passes the new
 * order to the keyboard list. _order and _keys stay parallel, index for index. clearTiles deletes
 * current and retiring tiles at once. The layout ends in a stretch, so tiles and the footer are
 * inserted ahead of it.
 */
#include "ui/lists/topictilecolumn.h"

#include "core/json.h"
#include "logic/topictiledata.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/keyboardlist.h"
#include "ui/lists/topictile.h"

#include <QHash>
#include <QPointer>
#include <QVBoxLayout>

TopicTileColumn::TopicTileColumn(QWidget *parent)
    : QWidget(parent), _layout(new QVBoxLayout(this)), _keyboard(new KeyboardList(this))
{
    accessibility::setRole(this, QAccessible::List);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    // The stretch stays last so rows pack at the top; sync and setFooter insert before it by
    // index.
    _layout->addStretch(1);
}

TopicTileColumn::~TopicTileColumn() = default;

QString TopicTileColumn::idKey(const Json &topic) { return QString::number(topictile::topicId(topic)); }

void TopicTileColumn::sync(const QList<std::shared_ptr<Json>> &topics, const Key &key, const Factory &make)
{
    // Drops entries whose tile a deferred delete has already destroyed.
    _retiring.removeIf([](const QPointer<TopicTile> &t) { return t.isNull(); });
    QHash<QString, TopicTile *> existing;
    for (int i = 0; i < _order.size(); ++i)
        existing.insert(_keys[i], _order[i]);
    QList<TopicTile *> order;
    QList<QString> keys;
    for (const auto &topic : topics) {
        const QString k = key(*topic);
        // A repeated key keeps only its first topic, so keys a, b, a give two rows.
        if (keys.contains(k))
            continue; // one row per key
        // take removes the key, so whatever is left in existing afterwards is exactly the set of
        // tiles to retire.
        TopicTile *tile = existing.take(k);
        if (tile)
            tile->setTopic(topic);
        else
            tile = make(topic, this);
        order.append(tile);
        keys.append(k);
    }
    // Later, not now: a tile may be going because of its own remove button.
    for (TopicTile *gone : std::as_const(existing)) {
        _layout->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
        _retiring.append(gone);
    }
    for (int i = 0; i < order.size(); ++i) {
        // Removing and then inserting at i moves a kept tile to its new place; order [b, a] puts b
        // at 0 and a at 1, both ahead of the stretch.
        _layout->removeWidget(order[i]);
        _layout->insertWidget(i, order[i]);
        order[i]->show();
    }
    _order = std::move(order);
    _keys = std::move(keys);
    _keyboard->setItems(QList<QWidget *>(_order.cbegin(), _order.cend()));
}

void TopicTileColumn::clearTiles()
{
    _keyboard->setItems({});
    qDeleteAll(_order);
    _order.clear();
    // Tiles still waiting for deleteLater are deleted now; a QPointer to one already gone yields
    // null, and deleting null does nothing.
    for (const QPointer<TopicTile> &gone : std::as_const(_retiring))
        delete gone.data();
    _retiring.clear();
    _keys.clear();
}

void TopicTileColumn::setFooter(QWidget *footer)
{
    // After the last tile, before the closing stretch.
    footer->setParent(this);
    // count() - 1 is the index of the closing stretch.
    _layout->insertWidget(_layout->count() - 1, footer);
}
