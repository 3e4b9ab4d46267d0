/*
 * Holds the status, content type and body of one answer, with helpers that fix the content type
 * for JSON, HTML, 404 and 400 answers.
 */
#pragma once
// The board's answer to one request, shared by the API and web routes.
#include "demoboard.h"

#include <QByteArray>

struct DemoBoard::Answer {
    int status = 200;
    QByteArray contentType;
    QByteArray body;

    static Answer json(const QByteArray &body, int status = 200)
    {
        return {status, QByteArrayLiteral("application/json; charset=utf-8"), body};
    }
    static Answer html(const QString &text, int status = 200)
    {
        return {status, QByteArrayLiteral("text/html; charset=utf-8"), text.toUtf8()};
    }
    static Answer notFound()
    {
        return {404, QByteArrayLiteral("text/plain; charset=utf-8"), QByteArrayLiteral("Not Found")};
    }
    // The reason text is sent as the plain-text body.
    static Answer badRequest(const QByteArray &why)
    {
        return {400, QByteArrayLiteral("text/plain; charset=utf-8"), why};
    }
};
