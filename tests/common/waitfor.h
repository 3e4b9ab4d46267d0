#pragma once
// Runs a task to its end in a test. QCoro 0.8's waitFor never returns when the
// task throws (the failure stays in its wrapper), so the failure is carried
// out by hand and raised again here.
#include "core/errors.h"

#include <QCoroTask>
#include <QString>
#include <exception>
#include <optional>
#include <type_traits>

namespace testing_support {

template <typename T>
QCoro::Task<std::optional<T>> captureResult(QCoro::Task<T> task, std::exception_ptr &error)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    co_return std::nullopt;
}

inline QCoro::Task<bool> captureVoid(QCoro::Task<void> task, std::exception_ptr &error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    co_return true;
}

template <typename T>
T waitFor(QCoro::Task<T> task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(captureVoid(std::move(task), error));
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result = QCoro::waitFor(captureResult(std::move(task), error));
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

// "Kind: message" of the failure fn raises, empty when it succeeds.
template <typename Fn>
QString failureOf(Fn &&fn)
{
    try {
        fn();
    } catch (const LumieError &e) {
        return e.display();
    }
    return {};
}

} // namespace testing_support
