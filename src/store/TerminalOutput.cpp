#include "store/TerminalOutput.h"

#include <QFileDevice>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

QString TerminalOutput::visible(QStringView text)
{
    QString out = text.toString();
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        // The control characters, and the marks that turn the direction of what follows them round.
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0x200e || u == 0x200f || (u >= 0x202a && u <= 0x202e)
            || (u >= 0x2066 && u <= 0x2069))
            c = QChar::ReplacementCharacter;
    }
    return out;
}

void TerminalOutput::holdStandardDescriptors()
{
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open() takes the lowest free number: this one, as those below it are open.
        const int stand = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
        if (stand >= 0 && stand != fd)
            ::close(stand);
    }
}

QString TerminalOutput::writeError(QTextStream &stream)
{
    stream.flush();
    if (stream.status() == QTextStream::Ok)
        return {};
    if (const auto *file = qobject_cast<QFileDevice *>(stream.device()); file && file->error() != QFileDevice::NoError)
        return file->errorString();
    return QStringLiteral("the output could not be written");
}
