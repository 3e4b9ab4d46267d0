#pragma once
// Observable values: a value plus listeners called synchronously, in
// registration order, whenever the value changes.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class Observable {
public:
    using Listener = std::function<void()>;

    // Keeps the listener registered while alive; destroying it unregisters.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(std::weak_ptr<bool> alive, Observable *owner, int id) : _alive(std::move(alive)), _owner(owner), _id(id) {}
        Subscription(Subscription &&o) noexcept { *this = std::move(o); }
        Subscription &operator=(Subscription &&o) noexcept
        {
            reset();
            _alive = std::move(o._alive);
            _owner = std::exchange(o._owner, nullptr);
            _id = o._id;
            return *this;
        }
        Subscription(const Subscription &) = delete;
        Subscription &operator=(const Subscription &) = delete;
        ~Subscription() { reset(); }
        void reset()
        {
            if (_owner && !_alive.expired())
                _owner->removeListener(_id);
            _owner = nullptr;
        }

    private:
        std::weak_ptr<bool> _alive;
        Observable *_owner = nullptr;
        int _id = 0;
    };

    Observable() = default;
    Observable(const Observable &) = delete;
    Observable &operator=(const Observable &) = delete;
    virtual ~Observable() = default;

    [[nodiscard]] Subscription listen(Listener listener)
    {
        const int id = ++_nextId;
        _listeners.push_back({id, std::move(listener)});
        return Subscription(_alive, this, id);
    }
    int listenerCount() const { return int(_listeners.size()); }

protected:
    void notifyListeners()
    {
        // A listener may unsubscribe itself or others while we iterate.
        const auto snapshot = _listeners;
        for (const auto &entry : snapshot) {
            if (isRegistered(entry.first))
                entry.second();
        }
    }

private:
    void removeListener(int id)
    {
        std::erase_if(_listeners, [id](const auto &e) { return e.first == id; });
    }
    bool isRegistered(int id) const
    {
        for (const auto &e : _listeners)
            if (e.first == id)
                return true;
        return false;
    }

    std::vector<std::pair<int, Listener>> _listeners;
    int _nextId = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

template <typename T>
class ObservableValue : public Observable {
public:
    explicit ObservableValue(T initial = T()) : _value(std::move(initial)) {}
    const T &value() const { return _value; }
    void setValue(T v)
    {
        if (v == _value)
            return;
        _value = std::move(v);
        notifyListeners();
    }

private:
    T _value;
};

// A counter whose changes, not its value, carry meaning.
class CounterNotifier : public ObservableValue<int> {
public:
    void raise() { setValue(value() + 1); }
};

// Raised when a topic is recorded as viewed, after every stored comment page,
// when the history check stores new metadata, and when the history panel removes a topic.
CounterNotifier &historyUpdateNotifier();
// Raised on every clip change from a topic view.
CounterNotifier &clipsUpdateNotifier();
// Raised whenever a comment draft is saved or deleted, so that every tile
// showing the topic follows a draft kept or sent from a topic tab.
CounterNotifier &draftsUpdateNotifier();
