/*
 * Declares the file layer built on plain POSIX calls, which reports a failed call as a StoreError
 * naming the file and the system's reason.
 */
#pragma once

#include "store/FileLayer.h"

// The file layer on the real file system (POSIX: hard links, rename(2), fsync).
class SystemFileLayer : public FileLayer
{
public:
    // Missing only for a name that does not exist and is not a dangling link; a dangling link, a
    // folder or a device counts as Other.
    Kind kind(const QString &path) override;
    QString resolve(const QString &path) override;
    std::optional<QByteArray> readFile(const QString &path) override;
    // False, with nothing written, when the name already exists, because the file is created
    // exclusively.
    bool writeNewFile(const QString &path, const QByteArray &bytes, std::optional<Attributes> attributes) override;
    LinkResult hardLink(const QString &existing, const QString &newName) override;
    Facts facts(const QString &path) override;
    void appendToFile(const QString &path, const QByteArray &bytes) override;
    void truncateFile(const QString &path, qsizetype size) override;
    void rename(const QString &from, const QString &to) override;
    void remove(const QString &path) override;
    bool isWritable(const QString &path) override;
    void setWritable(const QString &path, bool writable) override;
    void setPermissions(const QString &path, int permissions) override;
    void syncDirectory(const QString &dir) override;
    QStringList namesStartingWith(const QString &dir, const QString &prefix) override;
};
