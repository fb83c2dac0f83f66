#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

// One running editor per program folder. The lock lies in the program folder itself when the user can write it,
// so whoever runs the editor there shares it and nobody who cannot change the records can block it; otherwise,
// where no change is possible anyway, in the user's own runtime folder, named after the program folder with its
// links resolved. Never under a predictable name in the shared temporary folder. A lock left by a program that
// was killed is taken over; two installations in two folders may run at once.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &appDir);
    ~SingleInstance();

    // False when another editor of the same folder runs, or an import.
    bool claim();
    void release();
    // After a refused claim: the name of the program that holds the lock as it gave it (almanook_editor,
    // almanook_import), empty when the lock does not tell.
    QString holder() const;

    static QString lockPath(const QString &appDir);
    // Where the lock lies for a folder the user can or cannot write.
    static QString lockPath(const QString &appDir, bool folderWritable);

    // How old a lock file that names no owner must be to count as left by a killed program.
    static constexpr qint64 OwnerlessAfterMs = 5000;

private:
    bool tryLock();
    bool namesNoOwner() const;

    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};
