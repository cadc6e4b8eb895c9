#pragma once

// Failures travel as exceptions whose what() is the UTF-8 display text; cleanError gives the
// text a message or a dialog shows.

#include <QString>

#include <exception>
#include <stdexcept>

class AppError : public std::runtime_error {
public:
    explicit AppError(const QString &text) : std::runtime_error(text.toStdString()) { }
    QString text() const { return QString::fromUtf8(what()); }
};

// Transport failures of the HTTP exchange (name resolution, refused connection, time-outs, HTTP
// status); `status` is the HTTP status when one arrived, else 0.
class HttpError : public AppError {
public:
    HttpError(const QString &text, int status = 0) : AppError(text), m_status(status) { }
    int status() const { return m_status; }

private:
    int m_status;
};

// The base address of the backend is unknown, so nothing can be sent.
class BackendUnavailableException : public AppError {
public:
    BackendUnavailableException() : AppError(QStringLiteral("后端连接不可用")) { }
};

// The answer is JSON but not a JSON object.
class ResponseFormatError : public AppError {
public:
    ResponseFormatError() : AppError(QStringLiteral("响应格式错误")) { }
};

// An answer that cannot be read at all: not Base64, not decryptable, not JSON.
class ResponseDecodeError : public AppError {
public:
    using AppError::AppError;
};

// The backend answered with a code other than 0; the text is its "msg" as it stands, since the
// server writes those for the user.
class ApiError : public AppError {
public:
    ApiError(const QString &message, qint64 code) : AppError(message), m_code(code) { }
    qint64 code() const { return m_code; }

private:
    qint64 m_code;
};

// The display text of any error: its description without a leading "Exception: ".
QString cleanError(const std::exception &error);
QString cleanError(std::exception_ptr error);
QString cleanErrorText(QString text);
