/*
 * Gives each application error one text, fixed when it is made, and turns any caught exception
 * into that text or its what() read as UTF-8.
 */
#include "core/app_error.h"

namespace tessaly {

AppError::AppError(Kind kind, QString message)
    : m_kind(kind), m_message(std::move(message)), m_what(toString().toStdString())
{
}

QString AppError::toString() const
{
    return m_kind == Kind::State ? QStringLiteral("Bad state: ") + m_message : m_message;
}

QString errorText(const std::exception& error)
{
    if (const auto* appError = dynamic_cast<const AppError*>(&error))
        return appError->toString();
    return QString::fromUtf8(error.what());
}

}  // namespace tessaly
