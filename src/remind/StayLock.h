#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

// One staying reminder per user and program folder: a lock in the user's own runtime folder, named after the
// folder with its links resolved, so that two installations remind side by side and two logins of one user do
// not remind twice. It is not the editor's lock: the reminder runs while the editor runs. A lock left by a
// reminder that was killed is taken over.
class StayLock
{
public:
    explicit StayLock(const QString &folder);
    ~StayLock();

    enum class Result {
        Claimed,
        HeldElsewhere, // another staying reminder of this folder runs
        Unavailable, // the lock cannot be made (no runtime folder): nothing to refuse on
    };
    Result claim();
    const QString &path() const { return m_path; }

    static QString lockPath(const QString &folder);
    // Whether a staying reminder of `folder` runs now: its lock is held by a process that is there.
    static bool heldElsewhere(const QString &folder);

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};
