#include "import/ImportInput.h"

#include "store/FileLayer.h"

#include <QFile>
#include <QLocale>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr qint64 Largest = FileLayer::LargestReadableFile;

QString tooLarge()
{
    return QStringLiteral("it is too large (an input is at most %1)").arg(QLocale::c().formattedDataSize(Largest, 0));
}

} // namespace

ImportInput::Read ImportInput::readAll(QIODevice &device)
{
    // A file says its size: one larger than the limit is refused without a byte read (a sparse file of a terabyte).
    if (!device.isSequential() && device.size() > Largest)
        return {std::nullopt, tooLarge()};
    QByteArray bytes;
    constexpr qint64 Chunk = 64 * 1024;
    for (;;) {
        // One byte past the limit tells a stream that goes on from one that ends there.
        const qint64 room = std::min(Chunk, Largest + 1 - bytes.size());
        const qsizetype got = bytes.size();
        bytes.resize(got + room);
        const qint64 read = device.read(bytes.data() + got, room);
        if (read < 0)
            return {std::nullopt, device.errorString()};
        bytes.truncate(got + read);
        if (bytes.size() > Largest)
            return {std::nullopt, tooLarge()};
        if (read == 0)
            return {bytes, {}};
    }
}

ImportInput::Read ImportInput::readFile(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {std::nullopt, file.errorString()};
    return readAll(file);
}

DescriptorDevice::DescriptorDevice(int fd)
    : m_fd(fd)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 DescriptorDevice::readData(char *data, qint64 maxSize)
{
    for (;;) {
        const ssize_t read = ::read(m_fd, data, std::size_t(maxSize));
        if (read >= 0)
            return read;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error == EAGAIN || error == EWOULDBLOCK) {
            // The user's own pipe or terminal: its bytes are waited for as a blocking read would.
            pollfd ready {m_fd, POLLIN, 0};
            if (::poll(&ready, 1, -1) >= 0 || errno == EINTR)
                continue;
        }
        setErrorString(QString::fromLocal8Bit(std::strerror(error)));
        return -1;
    }
}
