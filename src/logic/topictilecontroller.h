#pragma once
// A list screen's registry of its visible tiles, through which the screen
// makes them re-read what is stored about their topics.
#include <QCoroTask>
#include <QList>

#include <memory>

class TileRefreshable {
public:
    virtual ~TileRefreshable() = default;
    // Completes when the tile has re-read its state; failures reach the caller.
    virtual QCoro::Task<> refreshCacheState() = 0;
    virtual qint64 tileTopicId() const = 0;
};

class TopicTileController {
public:
    TopicTileController() = default;
    TopicTileController(const TopicTileController &) = delete;
    TopicTileController &operator=(const TopicTileController &) = delete;

    // Tiles call these themselves when created and destroyed. Registering
    // twice keeps the first place.
    void registerTile(TileRefreshable *tile);
    void unregisterTile(TileRefreshable *tile);
    void clear();
    bool isRegistered(const TileRefreshable *tile) const;
    QList<TileRefreshable *> tiles() const { return _tiles; }

    // Over a snapshot, in registration order: one tile after the other, or
    // all started at once. A tile destroyed meanwhile is skipped; the first
    // failure ends the run and reaches the caller.
    QCoro::Task<> refreshAll(bool parallel = false);
    // Only the tiles showing topic `id`, one after the other.
    QCoro::Task<> refreshTopic(qint64 id);

private:
    QList<TileRefreshable *> _tiles;
    // Expires with the controller: a run that outlives its screen stops.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
