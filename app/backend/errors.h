#pragma once

// Failures travel as exceptions whose what() is the UTF-8 display text; cleanError gives the
// text a message or a dialog shows.

#include <QString>

#include <exception>
#include <stdexcept>

class AppError : public std::runtime_error {
public:
    explicit AppError(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

// Transport failures of the HTTP exchange (name resolution, refused connection, time-outs, HTTP
// status); `status` is the HTTP status when one arrived, else 0.
class HttpError : public AppError {
public:
    HttpError(const QString &text, int status = 0) : AppError(text), m_status(status) {}
    int status() const { return m_status; }

private:
    int m_status;
};

// The display text of any error: its description without a leading "Exception: ".
QString cleanError(const std::exception &error);
QString cleanError(std::exception_ptr error);
QString cleanErrorText(QString text);
