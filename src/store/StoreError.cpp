/*
 * Builds the exception, keeping the user's sentence and the errno alongside the standard message.
 */
#include "store/StoreError.h"

StoreError::StoreError(const QString &message, int systemError)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_systemError(systemError)
{
}
