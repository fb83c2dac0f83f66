#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <optional>

// The inputs of an import, files by name and standard input, each read whole before anything else is done and at
// most as many bytes as the store reads of any file, so that a stream without end (/dev/zero, `yes |`) or a huge
// file is refused before its memory is taken.
namespace ImportInput {

struct Read
{
    std::optional<QByteArray> bytes; // empty when it could not be read
    QString error; // then the reason, for "cannot read NAME: ..."
};

// Reads the open `device` to its end.
Read readAll(QIODevice &device);
// Opens and reads the file `name`.
Read readFile(const QString &name);

} // namespace ImportInput

// A descriptor as a device, read without Qt's buffering: a read that finds no bytes yet on a descriptor made
// non-blocking by whoever started the program waits for them, so that a pipe is read to its end, and every error of
// the system (a closed descriptor, EIO) is an error of the read.
class DescriptorDevice : public QIODevice
{
public:
    explicit DescriptorDevice(int fd);
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    int m_fd;
};
