#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The file operations the store is built from. Every failure throws StoreError; the store never half-handles a
// failure itself. Tests put a double in its place to make each operation fail in turn.
class FileLayer
{
public:
    virtual ~FileLayer() = default;

    // What the store puts after a file's name to make the name of the temporary file that will replace it.
    static constexpr const char *TemporaryMark = ".new-";

    // The most bytes a read takes, of a data file or of any outside input. The editor writes at most 32767 records
    // of at most 98 bytes each (3.2 MB), and readers read on past them only to say that there are too many; 64 MiB
    // leaves room twenty times over for a file written by hand or by another program. A larger file (a disk image,
    // a sparse file of a terabyte) is refused before memory is asked for it: a failed allocation would end the
    // program, and a huge one would take the machine's memory and minutes of reading first.
    static constexpr qint64 LargestReadableFile = qint64(64) << 20;

    // A symbolic link counts as what it points to; one that points nowhere is Other, never Missing.
    enum class Kind { Missing, File, Other };
    virtual Kind kind(const QString &path) = 0;

    // The name a write to `path` must replace: `path` itself, or the file its symbolic links lead to, so that a
    // link kept in a synchronised folder stays a link. A link that leads nowhere throws.
    virtual QString resolve(const QString &path) = 0;

    // The whole file, or nothing when no file of that name exists. A name that exists but cannot be read (a
    // folder, a named pipe, no rights, an I/O error, more bytes than any data file holds) throws, with the reason.
    virtual std::optional<QByteArray> readFile(const QString &path) = 0;

    // What a new file takes of the file it replaces: the bits of a mode (0640 say), whatever the umask, and the
    // owner and group (-1: the new file's own), which a change made by the super-user keeps for the records' owner.
    struct Attributes
    {
        Attributes(int permissions, int owner = -1, int group = -1)
            : permissions(permissions)
            , owner(owner)
            , group(group)
        {
        }
        int permissions;
        int owner;
        int group;
    };

    // Creates the file, which must not exist yet, writes all of it and flushes it to the disk. False when the
    // name is taken. The file has `attributes` before a byte is written when given; otherwise the umask's mode and
    // the user's own owner and group. The folder of `path` is made when it is missing.
    virtual bool writeNewFile(const QString &path, const QByteArray &bytes, std::optional<Attributes> attributes) = 0;

    enum class LinkResult { Linked, NameTaken, NotSupported };
    virtual LinkResult hardLink(const QString &existing, const QString &newName) = 0;

    // The size of a file, how many names (hard links) it has, its permission bits (0644 say), owner and group.
    struct Facts
    {
        qsizetype size = 0;
        int names = 0;
        int permissions = 0;
        int owner = -1;
        int group = -1;
    };
    virtual Facts facts(const QString &path) = 0;
    // Adds `bytes` at the end of an existing file and flushes it to the disk. A failure leaves the file as long
    // as it was, as far as the system allows, and throws.
    virtual void appendToFile(const QString &path, const QByteArray &bytes) = 0;
    // Cuts a file back to `size` bytes.
    virtual void truncateFile(const QString &path, qsizetype size) = 0;

    // Replaces `to` in one step.
    virtual void rename(const QString &from, const QString &to) = 0;
    virtual void remove(const QString &path) = 0;

    // Read-only means no write permission at all; writable gives the owner write permission back.
    virtual bool isWritable(const QString &path) = 0;
    virtual void setWritable(const QString &path, bool writable) = 0;
    // Gives the file exactly these permission bits.
    virtual void setPermissions(const QString &path, int permissions) = 0;

    // Makes the renames in a folder last through a power cut.
    virtual void syncDirectory(const QString &dir) = 0;

    // Names (not paths) in `dir` that begin with `prefix`.
    virtual QStringList namesStartingWith(const QString &dir, const QString &prefix) = 0;
};
