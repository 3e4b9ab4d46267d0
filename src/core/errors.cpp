/*
 * Keeps the message and its UTF-8 bytes, which what() returns unconverted.
 */
#include "core/errors.h"

LumieError::LumieError(const QString &message) : _message(message), _utf8(message.toUtf8()) {}
