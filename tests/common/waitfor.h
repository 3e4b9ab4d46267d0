#pragma once
// Runs a task to its end in a test. QCoro 0.8's waitFor never returns when the
// task throws (the failure stays in its wrapper) and waits for ever on a task
// that never ends, so both are handled here.
#include "core/errors.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <QtTest>
#include <exception>
#include <memory>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <type_traits>

namespace testing_support {

// What a task left behind: its value or its failure, and whether it ended.
// Shared with the coroutine, which may outlive a wait that timed out.
template <typename T>
struct TaskOutcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr;
};

template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            outcome->value = co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    if (outcome->loop)
        outcome->loop->quit();
}

// Runs a task to its end in a test and gives its value, raising its failure
// again. A task that has not ended after `timeoutMs` fails the running test
// with a message naming what was awaited (`what`, else the caller's line),
// instead of stalling the whole test program until CTest kills it.
template <typename T>
T waitFor(QCoro::Task<T> task, const char *what = nullptr, int timeoutMs = 30000,
          std::source_location where = std::source_location::current())
{
    auto outcome = std::make_shared<TaskOutcome<T>>();
    auto running = capture(std::move(task), outcome);
    if (!outcome->done) {
        QEventLoop loop;
        outcome->loop = &loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        outcome->loop = nullptr;
    }
    if (!outcome->done) {
        const QString message = QStringLiteral("timed out after %1 ms waiting for %2")
                                    .arg(timeoutMs)
                                    .arg(what ? QString::fromUtf8(what)
                                              : QStringLiteral("the task at %1:%2")
                                                    .arg(QString::fromUtf8(where.file_name()))
                                                    .arg(where.line()));
        QTest::qFail(qPrintable(message), where.file_name(), int(where.line()));
        throw std::runtime_error(message.toStdString());
    }
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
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
