#pragma once
// One column of a row change: absent (the column is not written), null, or a value.
#include <optional>
#include <utility>

template <typename T>
class Value {
public:
    // Absent: an insert lets the column take its default, an update leaves it alone.
    Value() = default;
    Value(T value) : _state(State::value), _value(std::move(value)) {}
    Value(std::nullopt_t) : _state(State::null) {}

    static Value absent() { return Value(); }
    static Value null() { return Value(std::nullopt); }
    // nullopt becomes null (written as NULL), never absent.
    static Value fromOptional(std::optional<T> value)
    {
        return value ? Value(std::move(*value)) : null();
    }

    bool isPresent() const { return _state != State::absent; }
    bool isNull() const { return _state == State::null; }
    bool hasValue() const { return _state == State::value; }
    // Only meaningful when hasValue().
    const T &value() const { return _value; }
    std::optional<T> toOptional() const { return hasValue() ? std::optional<T>(_value) : std::nullopt; }

    bool operator==(const Value &o) const
    {
        return _state == o._state && (_state != State::value || _value == o._value);
    }

private:
    enum class State { absent, null, value };
    State _state = State::absent;
    T _value{};
};
