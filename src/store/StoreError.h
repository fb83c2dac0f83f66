#pragma once

#include <QString>
#include <stdexcept>

// A file operation that failed, with a sentence for the user that names the file and the reason.
class StoreError : public std::runtime_error
{
public:
    explicit StoreError(const QString &message);
    const QString &message() const { return m_message; }

private:
    QString m_message;
};
