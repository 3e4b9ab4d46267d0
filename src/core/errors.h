#pragma once
#include <QByteArray>
#include <QString>
#include <exception>

// Every failure the system raises derives from LumieError; what() is the
// system's own message text (UTF-8) and display() adds the kind prefix that
// screens show in front of it.
class LumieError : public std::exception {
public:
    explicit LumieError(const QString &message);
    const char *what() const noexcept override { return _utf8.constData(); }
    const QString &message() const { return _message; }
    virtual QString kind() const = 0;
    QString display() const { return kind() + QStringLiteral(": ") + _message; }

private:
    QString _message;
    QByteArray _utf8;
};

// A failure of an operation: a bad status, a time-out, a storage error.
class GeneralError : public LumieError {
public:
    using LumieError::LumieError;
    QString kind() const override { return QStringLiteral("Exception"); }
};

// The board could not be reached or did not answer: the connection failed or
// broke off, the time-out struck, or the server failed (a 5xx status or 429).
// Shown like any other failure; what differs is that trying again at once
// is pointless, so the background watch waits longer after one.
class NetworkError : public GeneralError {
public:
    using GeneralError::GeneralError;
};

// Data that is well-formed JSON but breaks the expected shape or values.
class FormatError : public LumieError {
public:
    using LumieError::LumieError;
    QString kind() const override { return QStringLiteral("FormatException"); }
};

// An operation asked for in a state where it cannot run (no API base, value read before set).
class StateError : public LumieError {
public:
    using LumieError::LumieError;
    QString kind() const override { return QStringLiteral("StateError"); }
};

// A JSON value of the wrong type (text where an integer belongs, object where a list belongs).
class TypeError : public LumieError {
public:
    using LumieError::LumieError;
    QString kind() const override { return QStringLiteral("TypeError"); }
};
