#pragma once
// The board failing in transit, as screens meet it: an answer that never
// comes in time, one cut off mid-body (with its Content-Length, or chunked
// without one) and one past the size limit. While a TransportFault lives,
// the client's time-outs and size limit are shrunk so that each fails at
// once instead of after a minute or 32 MB.
#include "board/http.h"
#include "demoboard.h"

#include <QString>
#include <QStringList>
#include <QtTest>

#include <chrono>

namespace testing_support {

inline const QStringList &transportFaults()
{
    static const QStringList kinds{QStringLiteral("slow"), QStringLiteral("cut"), QStringLiteral("chunked cut"),
                                   QStringLiteral("oversize")};
    return kinds;
}

// A _data() column "fault" with one row per transport fault.
inline void addTransportFaultRows()
{
    QTest::addColumn<QString>("fault");
    for (const QString &kind : transportFaults())
        QTest::newRow(qPrintable(kind)) << kind;
}

class TransportFault {
public:
    TransportFault(DemoBoard &board, const QString &pathPrefix, const QString &kind)
        : _board(board), _path(pathPrefix), _timeouts(http::timeouts()), _limits(http::limits())
    {
        using namespace std::chrono_literals;
        // Long enough for a loopback answer under the sanitizers, which run
        // several times slower.
#if defined(__SANITIZE_ADDRESS__)
        const auto answerTime = 2000ms;
#else
        const auto answerTime = 400ms;
#endif
        http::timeouts().api = answerTime;
        http::timeouts().meta = answerTime;
        if (kind == QLatin1String("slow")) {
            board.delayResponses(pathPrefix, 10000);
        } else if (kind == QLatin1String("cut")) {
            board.cutBody(pathPrefix);
        } else if (kind == QLatin1String("chunked cut")) {
            board.cutChunkedBody(pathPrefix);
        } else if (kind == QLatin1String("oversize")) {
            http::limits().api = 1024 * 1024;
            board.answerOversize(pathPrefix, http::limits().api + 1);
        } else {
            qFatal("unknown transport fault %s", qPrintable(kind));
        }
    }
    ~TransportFault()
    {
        _board.clearFault(_path);
        http::timeouts() = _timeouts;
        http::limits() = _limits;
    }
    TransportFault(const TransportFault &) = delete;
    TransportFault &operator=(const TransportFault &) = delete;

private:
    DemoBoard &_board;
    QString _path;
    http::Timeouts _timeouts;
    http::Limits _limits;
};

} // namespace testing_support
