#pragma once
// A local stand-in for the Pomelo board on 127.0.0.1: the Drive file, the JSON
// API, the web endpoints (vote, topic page, comment form) and generated images,
// all on one port, with deterministic content and fault knobs for tests.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <memory>

class BoardContent;
class DemoHttpServer;
class QHttpServerRequest;
class QTcpSocket;
class QTimer;

// One request as received, kept so client tests can check exact URLs, headers
// and bodies.
struct DemoRequest {
    QByteArray method;                               // "GET", "POST", ...
    QString path;                                    // path with query, as sent (percent-encoded)
    QList<QPair<QByteArray, QByteArray>> headers;    // as sent, names in the sender's case
    QByteArray body;

    // Header value by case-insensitive name; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

// What a faulted path answers instead of (or on top of) its normal answer.
// Callers build it as an aggregate: the field order stays as it is.
struct DemoFault {
    enum class Body {
        normal,    // the endpoint's own answer; with a status other than 200, {"error":"demo fault"}
        malformed, // cut-off JSON
        wrongType, // valid JSON of the wrong shape: an object for a list, "total":"10", ...
        empty,     // no body at all
        custom,    // customBody with customContentType
        drop,      // close the connection without answering
        cut,       // the endpoint's answer with its full Content-Length, closed after bodyBytes (0: half)
        oversize,  // the endpoint's answer padded with blanks to bodyBytes, no Content-Length
        cutChunked, // the endpoint's answer in chunks (no Content-Length), closed after bodyBytes (0: half)
                    // and before the last chunk
        cutUnframed, // the endpoint's answer without Content-Length or chunks, closed after bodyBytes
                     // (0: half): to the transport, a complete answer
    };
    int status = 200;
    int delayMs = 0; // wait this long before answering (or dropping)
    Body body = Body::normal;
    QByteArray customBody;
    QByteArray customContentType;
    int times = -1; // how many requests it applies to; -1 = until cleared
    qint64 bodyBytes = 0; // the cuts and oversize: see Body
    QByteArray location;  // with a 3xx status: a redirect there, without a body
};

class DemoBoard : public QObject {
    Q_OBJECT
public:
    // The same seed gives the same topics and comments. `now` freezes the
    // board's clock (posting times, relative texts); invalid = the real clock.
    explicit DemoBoard(quint64 seed = 1, QObject *parent = nullptr);
    DemoBoard(quint64 seed, const QDateTime &now, QObject *parent = nullptr);
    ~DemoBoard() override;

    // Listens on 127.0.0.1; 0 picks a free port. Returns the port, 0 on failure.
    quint16 listen(quint16 port = 0);
    quint16 port() const { return _port; }

    QUrl origin() const;          // http://127.0.0.1:PORT
    QString apiBase() const;      // <origin>/api
    QString driveUrl() const;     // <origin>/uc
    QString driveFileId() const;  // the id the Drive endpoint answers for
    QString webOrigin() const;    // <origin>
    QString reportFormUrl() const;// <origin>/report
    // Writes a board.ini ([board] drive_url, drive_file_id, fallback_api_base,
    // web_origin, report_form_url) pointing at this board.
    bool writeBoardIni(const QString &path) const;

    // Fault knobs. A fault applies to every request whose path (without the
    // query; as sent or percent-decoded) starts with `pathPrefix`; the longest
    // matching prefix wins. Setting a prefix again replaces its fault.
    void setFault(const QString &pathPrefix, const DemoFault &fault);
    void failWithStatus(const QString &pathPrefix, int status);
    void delayResponses(const QString &pathPrefix, int ms);
    void answerMalformed(const QString &pathPrefix);
    void answerWrongType(const QString &pathPrefix);
    void answerEmpty(const QString &pathPrefix);
    void answerCustom(const QString &pathPrefix, const QByteArray &body,
                      const QByteArray &contentType, int status = 200);
    void dropConnection(const QString &pathPrefix);
    void cutBody(const QString &pathPrefix, qint64 bytesSent = 0);
    void cutChunkedBody(const QString &pathPrefix, qint64 bytesSent = 0);
    void cutUnframedBody(const QString &pathPrefix, qint64 bytesSent = 0);
    void answerOversize(const QString &pathPrefix, qint64 bytes);
    void clearFault(const QString &pathPrefix);
    void clearFaults();

    // Every request received, oldest first.
    QList<DemoRequest> requests() const;
    // Only those whose path (as sent or percent-decoded) starts with `pathPrefix`.
    QList<DemoRequest> requests(const QString &pathPrefix) const;
    void clearRequests();

    // Growth: `growTopic` adds n comments to a topic now; the timer adds a few
    // comments to a few topics every interval (0 disables; default 20 s).
    void growTopic(qint64 topicId, int n);
    // Adds one comment with this text now, as if posted through the comment
    // form (its ">>N" become anchors, so it replies); returns its number, 0
    // for an unknown topic.
    int postComment(qint64 topicId, const QString &text);
    void setGrowthInterval(int ms);
    int growthInterval() const;

    // Content, for tests to pick topics by property.
    QList<qint64> topicIds() const;              // every topic, newest first
    QList<qint64> newTopicIds() const;           // as "/topics/new" lists them
    int commentTotal(qint64 topicId) const;      // -1 for an unknown topic
    QString topicTitle(qint64 topicId) const;
    bool isOldTopic(qint64 topicId) const;       // posted more than 30 days ago
    QDateTime now() const;                       // the board's clock

signals:
    void requestReceived(const DemoRequest &request);
    void topicGrown(qint64 topicId, int newTotal);

private:
    friend class DemoHttpServer;
    struct Answer;
    void _handle(const QHttpServerRequest &request, QTcpSocket *socket);
    Answer _route(const DemoRequest &request);
    Answer _routeApi(const QString &path, const DemoRequest &request);
    Answer _routeWeb(const QString &path, const DemoRequest &request);
    Answer _control(const QString &what, const DemoRequest &request);
    Answer _applyBodyFault(const DemoFault &fault, Answer answer) const;
    bool _takeFault(const QString &path, DemoFault *fault);
    void _growSome();

    std::unique_ptr<DemoHttpServer> _server;
    std::unique_ptr<BoardContent> _content;
    QTimer *_growthTimer = nullptr;
    quint16 _port = 0;
    QList<DemoRequest> _requests;
    QList<QPair<QString, DemoFault>> _faults;
    quint64 _growthRound = 0;
};
