#pragma once

#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>
#include <unistd.h>

// The reference a change of the data file is measured against: the whole file read and a copy written with plain
// buffered I/O, flushed to disk as the store flushes, once each iteration.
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
