#pragma once
// The network half of api_service: every request to the board's API and web
// site. Several operations also write what they fetched into the database and
// raise historyUpdateNotifier(), so screens find fresh data there.
//
// Failures are raised: StateError for a missing or broken base URL,
// GeneralError for a bad status or a time-out, FormatError for a comment page
// that breaks its shape, TypeError for JSON of the wrong kind. Only rateComment
// answers false instead. Include core/json.h where the results are used.
#include "core/records.h"
#include "storage/dbrows.h"

#include <QList>
#include <QString>
#include <QCoroTask>

namespace api_service {

// The base every API URL starts with: copied from AppConfig::apiBase() at the
// first request and kept for the run.
QString apiBase();
void resetApiBase(); // tests: the next request copies AppConfig again

// GET of an absolute URL, decoded as JSON.
QCoro::Task<Json> _fetchJson(const QString &url);
QCoro::Task<Json> _fetchList(const QString &url); // TypeError unless an array
QCoro::Task<Json> _fetchMap(const QString &url);  // TypeError unless an object

// "/topics/new" and "/topics/popular", stored with _upsertTopicsFromApi and
// returned as received.
QCoro::Task<Json> fetchNewTopicsWithCache();
QCoro::Task<Json> fetchPopularTopicsWithCache();

// One batch: elements with a "title" insert or refresh their row (history
// kept); elements without one only update the count (and posting time and
// thumbnail when non-null) of an existing row, never creating one.
void _upsertTopicsFromApi(const Json &topics);

// The comment page's shape: "comments" an array, "total" an integer from 0
// to INT_MAX, "title" non-blank text; FormatError with the system's message.
void _validateCommentPage(const Json &page);

// One element of a comment page as a row of topic `topicId`: "no" and "body"
// required, no "匿名" default; raises TypeError on a wrong type.
CommentsCompanion _commentRowFromApi(qint64 topicId, const Json &element);

// "/search/<keyword percent-encoded>[/<page> when page > 1]", as received.
QCoro::Task<Json> searchTopics(const QString &keyword, int page = 1);

// One page of a topic's comments, stored in one batch; the topic's row (when
// there is one) gets title, total, posting time and thumbnail. Answers an
// object with "comments", "total", "posted_at", "thumb", "title", "offset", "limit".
QCoro::Task<Json> fetchCommentsWithPagination(qint64 topicId, int limit = 500, qint64 offset = 0, bool old = false);

// The topic's metadata object ("id", "total", "posted_at", "thumb", "title").
QCoro::Task<Json> fetchTopicMeta(qint64 topicId);

// "/comment/<topic>/<no>": the comment first, then its relatives, as received.
QCoro::Task<Json> fetchCommentThread(qint64 topicId, qint64 no);

// A vote on the board's web site; commentId is "vbox" + number, value 1 plus,
// 0 minus. True when the board accepted it; never raises.
QCoro::Task<bool> rateComment(qint64 topicId, const QString &commentId, int value);

// After a metadata fetch: advances a viewed topic's stored count when the
// board's total is higher. True when the row was written.
bool updateWatchedTopicFromMeta(const Json &meta);

// Rewrites votes and anchor lists of one stored comment; a missing row changes nothing.
void updateClippedCommentStats(qint64 topicId, qint64 no, int plus, int minus, const QList<qint64> &anchors,
                               const QList<qint64> &reverseAnchors);

// encodeURIComponent: UTF-8, everything but ASCII letters, digits and -_.!~*'() escaped.
QString encodeUriComponent(const QString &text);

} // namespace api_service
