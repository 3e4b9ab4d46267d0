#pragma once
// The board API's base URL, resolved once per process from a small file on
// Google Drive whose first line is the base.
#include <QString>
#include <QCoroTask>

class AppConfig {
public:
    // The resolved base. Reading it before start-up assigned one is a
    // programming error and raises StateError.
    static QString apiBase();
    static bool hasApiBase();
    static void setApiBase(const QString &base);
    static void resetApiBase(); // tests: back to "not assigned"

    // Resolves and assigns apiBase; never fails. When the Drive file cannot be
    // read, or its first line is not an absolute http(s) URL, the configured
    // fallback base is taken so that the board stays reachable.
    static QCoro::Task<void> initializeApiBase();
    // Whether the last initializeApiBase could reach the Drive file at all
    // (whatever its first line said): false after a connection failure or
    // a time-out, the sign of a machine that is offline.
    static bool driveReachedAtStart();

    // The Drive file's first line, trimmed (may be empty). Raises GeneralError
    // on a time-out, a status other than 200 or a failed request.
    static QCoro::Task<QString> _fetchApiBaseFromGoogleDrive();

    // The Drive request for the given clock value (ms since the epoch).
    static QString driveRequestUrl(qint64 nowMs);
    // The Drive file's rule: the body trimmed, its first line, trimmed again.
    static QString baseFromDriveBody(const QString &text);
};
