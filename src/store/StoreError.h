#pragma once

#include <QString>
#include <stdexcept>

// A file operation that failed, with a sentence for the user that names the file and the reason.
class StoreError : public std::runtime_error
{
public:
    // `systemError` is the errno of the call that failed, when one did.
    explicit StoreError(const QString &message, int systemError = 0);
    const QString &message() const { return m_message; }
    int systemError() const { return m_systemError; }

private:
    QString m_message;
    int m_systemError;
};
