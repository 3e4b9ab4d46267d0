#include "logic/topictilecontroller.h"

#include "logic/topictilestate.h"

#include <vector>

void TopicTileController::registerTile(TileRefreshable *tile)
{
    if (tile && !_tiles.contains(tile))
        _tiles.append(tile);
}

void TopicTileController::unregisterTile(TileRefreshable *tile)
{
    _tiles.removeAll(tile);
}

void TopicTileController::clear()
{
    _tiles.clear();
}

bool TopicTileController::isRegistered(const TileRefreshable *tile) const
{
    return _tiles.contains(const_cast<TileRefreshable *>(tile));
}

QCoro::Task<> TopicTileController::refreshAll(bool parallel)
{
    // The list's own tiles are read together: one query per kind and one
    // pause for the whole list instead of a query and a pause per row.
    QList<TileRefreshable *> snapshot;
    QList<TopicTileState *> together;
    for (TileRefreshable *tile : _tiles) {
        if (auto *state = dynamic_cast<TopicTileState *>(tile))
            together.append(state);
        else
            snapshot.append(tile);
    }
    const std::weak_ptr<bool> alive = _alive;
    if (!together.isEmpty())
        co_await TopicTileState::refreshTogether(together);
    if (parallel) {
        std::vector<QCoro::Task<>> running;
        running.reserve(snapshot.size());
        for (TileRefreshable *tile : snapshot)
            running.push_back(tile->refreshCacheState());
        for (auto &task : running)
            co_await task;
        co_return;
    }
    for (TileRefreshable *tile : snapshot) {
        // The screen may have gone with its controller during the last
        // await; a tile unregisters when destroyed, so registered ones live.
        if (alive.expired() || !_tiles.contains(tile))
            continue;
        co_await tile->refreshCacheState();
    }
}

QCoro::Task<> TopicTileController::refreshTopic(qint64 id)
{
    const QList<TileRefreshable *> snapshot = _tiles;
    const std::weak_ptr<bool> alive = _alive;
    for (TileRefreshable *tile : snapshot) {
        if (alive.expired())
            co_return;
        if (!_tiles.contains(tile) || tile->tileTopicId() != id)
            continue;
        co_await tile->refreshCacheState();
    }
}
