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

    // A symbolic link counts as what it points to; one that points nowhere is Other, never Missing.
    enum class Kind { Missing, File, Other };
    virtual Kind kind(const QString &path) = 0;

    // The name a write to `path` must replace: `path` itself, or the file its symbolic links lead to, so that a
    // link kept in a synchronised folder stays a link. A link that leads nowhere throws.
    virtual QString resolve(const QString &path) = 0;

    // The whole file, or nothing when no file of that name exists. A name that exists but cannot be read (a
    // folder, a named pipe, no rights, an I/O error, more bytes than any data file holds) throws, with the reason.
    virtual std::optional<QByteArray> readFile(const QString &path) = 0;

    // Creates the file, which must not exist yet, writes all of it and flushes it to the disk. False when the
    // name is taken. The file has `permissions` (the bits of a mode, 0640 say) when given, whatever the umask;
    // otherwise the umask's default.
    virtual bool writeNewFile(const QString &path, const QByteArray &bytes, std::optional<int> permissions) = 0;

    enum class LinkResult { Linked, NameTaken, NotSupported };
    virtual LinkResult hardLink(const QString &existing, const QString &newName) = 0;

    // The size of a file, how many names (hard links) it has and its permission bits (0644 say).
    struct Facts
    {
        qsizetype size = 0;
        int names = 0;
        int permissions = 0;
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
