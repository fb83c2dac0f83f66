#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <unistd.h>

// The benchmarks' files: where they are made, how a set-up writes one, and the reference a change of the data
// file is measured against.

// On the build directory's disk: a RAM-backed folder would hide the cost of flushing.
inline QTemporaryDir benchFolder()
{
    return QTemporaryDir(QStringLiteral(ALMANOOK_BENCH_DIR "/bench-XXXXXX"));
}

// Written and flushed, so that no dirty page of the set-up is left for a measured flush to pay for; read-only, as
// the editor leaves the data file.
inline void writeDurably(const QString &path, const QByteArray &bytes)
{
    if (QFile::exists(path))
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()
        || ::fsync(file.handle()) != 0)
        std::abort();
    file.close();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

// The whole file read and a copy written with plain buffered I/O, flushed to disk as the store flushes, once each
// iteration.
inline void rawReadWrite(benchmark::State &state, const QString &from, const QString &copy)
{
    for (auto _ : state) {
        QFile in(from);
        in.open(QIODevice::ReadOnly);
        const QByteArray bytes = in.readAll();
        QFile out(copy);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(bytes) != bytes.size() || !out.flush()
            || ::fsync(out.handle()) != 0)
            state.SkipWithError("the copy failed");
        out.close();
        QFile::remove(copy);
    }
}
