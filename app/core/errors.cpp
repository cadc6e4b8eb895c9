/*
 * Turns exceptions into display text, with the string overload doing the shared prefix removal.
 */
#include "core/errors.h"

QString cleanErrorText(QString text)
{
    static const QString kPrefix = QStringLiteral("Exception: ");
    if (text.startsWith(kPrefix))
        text.remove(0, kPrefix.size());
    return text;
}

QString cleanError(const std::exception &error)
{
    return cleanErrorText(QString::fromUtf8(error.what()));
}

QString cleanError(std::exception_ptr error)
{
    if (!error)
        return QString();
    // Rethrowing is the way to reach the object behind an exception_ptr; types outside
    // std::exception get a fixed text.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return cleanError(e);
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}
