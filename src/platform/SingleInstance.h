#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

// One running editor per program folder: a lock file in the temporary folder, named after the folder with its
// links resolved. A lock left by a program that was killed is taken over. Two installations in two folders
// may run at once.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &appDir);
    ~SingleInstance();

    // False when another editor of the same folder runs.
    bool claim();
    void release();

    static QString lockPath(const QString &appDir);

private:
    std::unique_ptr<QLockFile> m_lock;
};
