#pragma once
// A column of topic tiles kept in step with a list of topic maps: a row whose
// key is still in the list keeps its tile (and its state), new keys get new
// tiles, the rest go. A footer widget may follow the last tile. A list to
// assistive technology (its owner names it) and to the keyboard.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>

using Json = nlohmann::ordered_json;

class KeyboardList;
class QVBoxLayout;
class TopicTile;

class TopicTileColumn : public QWidget {
    Q_OBJECT
public:
    using Key = std::function<QString(const Json &topic)>;
    using Factory = std::function<TopicTile *(std::shared_ptr<Json> topic, QWidget *parent)>;

    explicit TopicTileColumn(QWidget *parent = nullptr);
    ~TopicTileColumn() override;

    // Tiles keyed by topic id.
    static QString idKey(const Json &topic);

    void sync(const QList<std::shared_ptr<Json>> &topics, const Key &key, const Factory &make);
    // Deletes every tile: a screen calls it before the state that owns the
    // tiles' controller goes.
    void clearTiles();
    QList<TopicTile *> tiles() const { return _order; }
    void setFooter(QWidget *footer);
    // The rows' keys and focus.
    KeyboardList *keyboard() const { return _keyboard; }

private:
    QVBoxLayout *_layout;
    KeyboardList *_keyboard;
    QList<TopicTile *> _order;
    QList<QString> _keys;
    QList<QPointer<TopicTile>> _retiring; // deleted later
};
