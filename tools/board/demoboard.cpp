/*
 * Runs the demo board's local HTTP server. Each request reaches _handle, which logs it and looks
 * for a fault by the longest matching path prefix. It then drops the connection, writes a
 * deliberately broken answer by hand, or routes the request to the API or web side and sends the
 * result through the Qt responder, possibly after a delay. Faults are kept in a list keyed by path
 * prefix and can be limited to a number of uses. A timer grows candidate topics every 20 seconds,
 * and topicGrown reports each change.
 */
#include "demoboard.h"

#include "boardcontent.h"
#include "boardimages.h"
#include "boardroutes.h"
#include "core/json.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTimer>

// Hands every request to the board, which does its own routing so that faults,
// delays and dropped connections work for any path.
class DemoHttpServer : public QAbstractHttpServer {
public:
    explicit DemoHttpServer(DemoBoard *board) : _board(board) {}

protected:
    // Returning true tells the base class the request was handled, so the board alone decides
    // whether and how to answer.
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        _board->_handle(request, socket);
        return true;
    }
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
    }

public:
    // Exposes the protected makeResponder so _handle can build a responder for the socket outside
    // this class.
    static QHttpServerResponder responder(const QHttpServerRequest &request, QTcpSocket *socket)
    {
        return makeResponder(request, socket);
    }

private:
    DemoBoard *_board;
};

namespace {

// Gives the method text stored in DemoRequest and compared by the routes, e.g. "GET". Methods not
// listed become UNKNOWN.
QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

// Cut and over-size answers are written by hand: the responder always sends
// a Content-Length that matches what it sends.
void writeRaw(QTcpSocket *socket, int status, const QByteArray &contentType, QByteArray body, const DemoFault &fault)
{
    // Any status other than 200 gets the reason phrase "Fault".
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Fault") + "\r\n";
    if (!contentType.isEmpty())
        head += "Content-Type: " + contentType + "\r\n";
    // cutAt is bodyBytes, capped one byte short of the body, or half the body when bodyBytes is 0.
    // A 1000-byte body is cut at 500 with bodyBytes 0, and at 999 with bodyBytes 5000. For an
    // empty body cutAt is -1, which the qMax calls below raise to 0.
    const qint64 cutAt = fault.bodyBytes > 0 ? qMin(fault.bodyBytes, qint64(body.size()) - 1) : body.size() / 2;
    if (fault.body == DemoFault::Body::cut) {
        // Content-Length announces the full size but fewer bytes follow, so the client sees the
        // close before the body is complete.
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        body.truncate(qMax<qint64>(0, cutAt));
    } else if (fault.body == DemoFault::Body::cutChunked) {
        // Well-formed chunks up to the cut, then the close: no chunk of size
        // zero ever says the answer is complete.
        head += "Transfer-Encoding: chunked\r\n";
        QByteArray chunks;
        // Chunks hold at most 1024 bytes up to cutAt, each framed as hex size, CRLF, data, CRLF.
        // For example, cutAt 2500 gives chunks of 1024, 1024 and 452 bytes (hex 400, 400, 1c4).
        for (qint64 at = 0; at < qMax<qint64>(0, cutAt); at += 1024) {
            const QByteArray chunk = body.mid(at, qMin<qint64>(1024, cutAt - at));
            chunks += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
        }
        body = chunks;
    } else if (fault.body == DemoFault::Body::cutUnframed) {
        // With no length and no chunking, the body just ends at the close, so the framing gives no
        // sign that it is short.
        body.truncate(qMax<qint64>(0, cutAt));
    } else if (body.size() < fault.bodyBytes) {
        // Trailing blanks keep a JSON answer valid: only its size is wrong.
        body.append(QByteArray(fault.bodyBytes - body.size(), ' '));
    }
    head += "Connection: close\r\n\r\n";
    socket->write(head + body);
    if (fault.body != DemoFault::Body::cutChunked) {
        // disconnectFromHost closes only after the bytes already written have been sent.
        socket->disconnectFromHost();
        return;
    }
    // The close comes once the client has read every chunk sent, as from a
    // server that stalls and then drops the connection.
    QPointer<QTcpSocket> guard(socket);
    // The socket is the timer's context and the QPointer is checked as well, so a socket deleted
    // in the meantime is never touched.
    QTimer::singleShot(50, socket, [guard] {
        if (guard)
            guard->disconnectFromHost();
    });
}

QString pathOnly(const QString &pathWithQuery)
{
    const qsizetype q = pathWithQuery.indexOf(QLatin1Char('?'));
    return q < 0 ? pathWithQuery : pathWithQuery.left(q);
}

} // namespace

// Names compare case-insensitively and the first match wins. A missing header gives empty bytes;
// hasHeader tells that apart from a header that is present but empty.
QByteArray DemoRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

bool DemoRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// An invalid QDateTime gives fixedNow 0, so the content follows the real clock.
DemoBoard::DemoBoard(quint64 seed, QObject *parent) : DemoBoard(seed, QDateTime(), parent) {}

DemoBoard::DemoBoard(quint64 seed, const QDateTime &now, QObject *parent)
    : QObject(parent),
      _server(std::make_unique<DemoHttpServer>(this)),
      _content(std::make_unique<BoardContent>(seed, now.isValid() ? now.toSecsSinceEpoch() : 0))
{
    // Growth starts at once on a 20-second interval; setGrowthInterval changes or stops it.
    _growthTimer = new QTimer(this);
    _growthTimer->setInterval(20000);
    connect(_growthTimer, &QTimer::timeout, this, &DemoBoard::_growSome);
    _growthTimer->start();
}

DemoBoard::~DemoBoard() = default;

quint16 DemoBoard::listen(quint16 port)
{
    // Listens on the loopback address only. origin() and every URL helper build on the port
    // returned here, and the content gets the same origin for its absolute URLs.
    _port = _server->listen(QHostAddress::LocalHost, port);
    _content->setOrigin(origin().toString());
    return _port;
}

QUrl DemoBoard::origin() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_port)); }
QString DemoBoard::apiBase() const { return origin().toString() + QStringLiteral("/api"); }
QString DemoBoard::driveUrl() const { return origin().toString() + QStringLiteral("/uc"); }
QString DemoBoard::driveFileId() const { return QStringLiteral("lumie-demo-api-base"); }
QString DemoBoard::webOrigin() const { return origin().toString(); }
QString DemoBoard::reportFormUrl() const { return origin().toString() + QStringLiteral("/report"); }

// QSaveFile writes to a temporary file and replaces path only on commit, so a failed write leaves
// any earlier file in place. The result is false if open or commit fails.
bool DemoBoard::writeBoardIni(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString text = QStringLiteral("[board]\ndrive_url=%1\ndrive_file_id=%2\nfallback_api_base=%3\n"
                                        "web_origin=%4\nreport_form_url=%5\n")
                             .arg(driveUrl(), driveFileId(), apiBase(), webOrigin(), reportFormUrl());
    file.write(text.toUtf8());
    return file.commit();
}

// ---- faults ----

void DemoBoard::setFault(const QString &pathPrefix, const DemoFault &fault)
{
    // Keeps at most one fault per exact prefix.
    clearFault(pathPrefix);
    _faults.append({pathPrefix, fault});
}

void DemoBoard::failWithStatus(const QString &pathPrefix, int status)
{
    DemoFault f;
    f.status = status;
    setFault(pathPrefix, f);
}

void DemoBoard::delayResponses(const QString &pathPrefix, int ms)
{
    DemoFault f;
    f.delayMs = ms;
    setFault(pathPrefix, f);
}

void DemoBoard::answerMalformed(const QString &pathPrefix)
{
    DemoFault f;
    f.body = DemoFault::Body::malformed;
    setFault(pathPrefix, f);
}

void DemoBoard::answerWrongType(const QString &pathPrefix)
{
    DemoFault f;
    f.body = DemoFault::Body::wrongType;
    setFault(pathPrefix, f);
}

void DemoBoard::answerEmpty(const QString &pathPrefix)
{
    DemoFault f;
    f.body = DemoFault::Body::empty;
    setFault(pathPrefix, f);
}

void DemoBoard::answerCustom(const QString &pathPrefix, const QByteArray &body,
                             const QByteArray &contentType, int status)
{
    DemoFault f;
    f.body = DemoFault::Body::custom;
    f.customBody = body;
    f.customContentType = contentType;
    f.status = status;
    setFault(pathPrefix, f);
}

void DemoBoard::dropConnection(const QString &pathPrefix)
{
    DemoFault f;
    f.body = DemoFault::Body::drop;
    setFault(pathPrefix, f);
}

void DemoBoard::cutBody(const QString &pathPrefix, qint64 bytesSent)
{
    DemoFault f;
    f.body = DemoFault::Body::cut;
    f.bodyBytes = bytesSent;
    setFault(pathPrefix, f);
}

void DemoBoard::cutChunkedBody(const QString &pathPrefix, qint64 bytesSent)
{
    DemoFault f;
    f.body = DemoFault::Body::cutChunked;
    f.bodyBytes = bytesSent;
    setFault(pathPrefix, f);
}

void DemoBoard::cutUnframedBody(const QString &pathPrefix, qint64 bytesSent)
{
    DemoFault f;
    f.body = DemoFault::Body::cutUnframed;
    f.bodyBytes = bytesSent;
    setFault(pathPrefix, f);
}

void DemoBoard::answerOversize(const QString &pathPrefix, qint64 bytes)
{
    DemoFault f;
    f.body = DemoFault::Body::oversize;
    f.bodyBytes = bytes;
    setFault(pathPrefix, f);
}

void DemoBoard::clearFault(const QString &pathPrefix)
{
    // Removes only the exact prefix; longer or shorter prefixes stay.
    _faults.removeIf([&](const auto &entry) { return entry.first == pathPrefix; });
}

void DemoBoard::clearFaults() { _faults.clear(); }

bool DemoBoard::_takeFault(const QString &path, DemoFault *fault)
{
    // Prefixes may be given as sent (percent-encoded) or decoded ("/api/search/猫").
    const QString decoded = QUrl::fromPercentEncoding(path.toUtf8());
    // The longest matching prefix wins: a fault on /api/search beats one on /api for
    // /api/search/x. On a tie, the earliest entry is kept because the comparison is strict.
    int best = -1;
    for (int i = 0; i < _faults.size(); ++i) {
        const QString &prefix = _faults.at(i).first;
        if ((path.startsWith(prefix) || decoded.startsWith(prefix)) && (best < 0 || prefix.size() > _faults.at(best).first.size()))
            best = i;
    }
    if (best < 0)
        return false;
    *fault = _faults.at(best).second;
    // The copy for this request is taken before the count changes, so the last use still gets the
    // whole fault. times of 0 or below never run out.
    DemoFault &stored = _faults[best].second;
    if (stored.times > 0 && --stored.times == 0)
        _faults.removeAt(best);
    return true;
}

// ---- request log ----

QList<DemoRequest> DemoBoard::requests() const { return _requests; }

QList<DemoRequest> DemoBoard::requests(const QString &pathPrefix) const
{
    QList<DemoRequest> out;
    for (const DemoRequest &r : _requests) {
        // Matches against the logged path with or without percent-decoding, the same way faults
        // do. The logged path includes any query.
        if (r.path.startsWith(pathPrefix) || QUrl::fromPercentEncoding(r.path.toUtf8()).startsWith(pathPrefix))
            out << r;
    }
    return out;
}

void DemoBoard::clearRequests() { _requests.clear(); }

// ---- growth ----

void DemoBoard::growTopic(qint64 topicId, int n)
{
    BoardTopic *t = _content->topic(topicId);
    // An unknown topic or a non-positive n is ignored, and no signal is emitted.
    if (!t || n <= 0)
        return;
    const int total = _content->grow(*t, n);
    emit topicGrown(topicId, total);
}

int DemoBoard::postComment(qint64 topicId, const QString &text)
{
    BoardTopic *t = _content->topic(topicId);
    if (!t)
        return 0;
    const int no = _content->post(*t, text);
    emit topicGrown(topicId, no);
    return no;
}

void DemoBoard::setGrowthInterval(int ms)
{
    // Zero or less stops growth and stores interval 0. growthInterval reports 0 whenever the timer
    // is inactive.
    if (ms <= 0) {
        _growthTimer->stop();
        _growthTimer->setInterval(0);
        return;
    }
    _growthTimer->start(ms);
}

int DemoBoard::growthInterval() const { return _growthTimer->isActive() ? _growthTimer->interval() : 0; }

void DemoBoard::_growSome()
{
    // Three topics per round, taken in turn from the candidates, 1-3 comments each.
    const QList<qint64> candidates = _content->growthCandidates();
    for (int k = 0; k < 3; ++k) {
        // Round r takes candidates 3r, 3r+1 and 3r+2 modulo the candidate count and adds 1 + (r+k)
        // % 3 comments to each. With 10 candidates, round 4 grows indices 2, 3 and 4 by 2, 3 and 1
        // comments.
        const qint64 id = candidates.at(int((_growthRound * 3 + quint64(k)) % quint64(candidates.size())));
        growTopic(id, int(1 + (_growthRound + quint64(k)) % 3));
    }
    ++_growthRound;
}

// ---- content queries ----

QList<qint64> DemoBoard::topicIds() const { return _content->ids(); }
QList<qint64> DemoBoard::newTopicIds() const { return _content->newIds(); }

int DemoBoard::commentTotal(qint64 topicId) const
{
    const BoardTopic *t = _content->topic(topicId);
    return t ? t->total() : -1;
}

QString DemoBoard::topicTitle(qint64 topicId) const
{
    const BoardTopic *t = _content->topic(topicId);
    return t ? t->title : QString();
}

bool DemoBoard::isOldTopic(qint64 topicId) const
{
    const BoardTopic *t = _content->topic(topicId);
    return t && _content->isOld(*t);
}

QDateTime DemoBoard::now() const { return QDateTime::fromSecsSinceEpoch(_content->now()); }

// ---- serving ----

void DemoBoard::_handle(const QHttpServerRequest &request, QTcpSocket *socket)
{
    DemoRequest r;
    r.method = methodName(request.method());
    const QUrl url = request.url();
    // The path keeps its percent-encoding and the query goes after '?', so the log and fault
    // matching see the request as it was sent.
    r.path = url.path(QUrl::FullyEncoded);
    if (url.hasQuery())
        r.path += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    r.headers = request.headers();
    r.body = request.body();
    // A demo left running for days must not grow without bound; tests never come near.
    if (_requests.size() >= 50000)
        _requests.remove(0, 10000);
    _requests << r;
    emit requestReceived(r);

    DemoFault fault;
    // Faults match on the path without its query. Taking a fault also uses up one of its times.
    const bool faulted = _takeFault(pathOnly(r.path), &fault);
    QPointer<QTcpSocket> guard(socket);
    // abort closes without an orderly shutdown. Routing never runs for a drop, so a dropped
    // request has no side effects, such as adding a posted comment.
    if (faulted && fault.body == DemoFault::Body::drop) {
        // Close without a single byte of answer; the client sees the remote close.
        QTimer::singleShot(fault.delayMs, this, [guard] {
            if (guard)
                guard->abort();
        });
        return;
    }

    // Routing runs before any delay, so side effects such as a posted comment happen at once even
    // when the answer is delayed.
    Answer answer = _route(r);
    if (faulted && (fault.body == DemoFault::Body::cut || fault.body == DemoFault::Body::cutChunked
                    || fault.body == DemoFault::Body::cutUnframed || fault.body == DemoFault::Body::oversize)) {
        // A fault status of 200 keeps the routed status; any other status replaces it. answer and
        // fault are captured by value because the timer may fire after _handle returns.
        auto write = [guard, answer, fault] {
            if (guard)
                writeRaw(guard, fault.status == 200 ? answer.status : fault.status, answer.contentType, answer.body, fault);
        };
        QTimer::singleShot(fault.delayMs, this, write);
        return;
    }
    // A fault with a location replaces the answer with an empty one carrying the fault's status,
    // and no body fault is applied.
    const QByteArray location = faulted ? fault.location : QByteArray();
    if (!location.isEmpty())
        answer = Answer{fault.status, QByteArray(), QByteArray()};
    else if (faulted)
        answer = _applyBodyFault(fault, std::move(answer));

    // The responder is held in a shared_ptr so the copyable lambda can keep it alive until a
    // delayed send runs.
    auto responder = std::make_shared<QHttpServerResponder>(DemoHttpServer::responder(request, socket));
    auto send = [responder, guard, answer, location] {
        if (!guard)
            return;
        const auto status = QHttpServerResponder::StatusCode(answer.status);
        // Like the real site, every answer offers a session cookie, so a client
        // that kept cookies would be seen sending it back.
        const std::pair<QByteArray, QByteArray> cookie{"Set-Cookie", "pomelo_session=demo; Path=/"};
        // Content-Type is sent only when the answer has one; the empty redirect answer gets just
        // the cookie and Location.
        if (!location.isEmpty())
            responder->write(answer.body, {cookie, {"Location", location}}, status);
        else if (answer.contentType.isEmpty())
            responder->write(answer.body, {cookie}, status);
        else
            responder->write(answer.body, {cookie, {"Content-Type", answer.contentType}}, status);
    };
    // Without a delay, the answer is written before _handle returns.
    if (faulted && fault.delayMs > 0)
        QTimer::singleShot(fault.delayMs, this, send);
    else
        send();
}

DemoBoard::Answer DemoBoard::_route(const DemoRequest &request)
{
    const QString path = pathOnly(request.path);
    // /api and everything below it go to the API side with "/api" removed, so /api/search/x
    // becomes /search/x. /apix goes to the web side.
    if (path == QLatin1String("/api") || path.startsWith(QLatin1String("/api/")))
        return _routeApi(path.mid(4), request);
    return _routeWeb(path, request);
}
