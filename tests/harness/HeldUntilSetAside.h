#pragma once

#include "harness/ReadOnlyFolder.h"
#include "support/StoreWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// A store that could not be read, and not moved aside either (its folder
// takes no changes), holds what changed since: the writer says why, a retry
// leaves the file as it was, and once the folder takes changes again the file
// is moved aside before the new one is written. Checks that much of the store
// at `path`, whose bytes were `old`; the new file's content is the caller's.
inline void checkHeldUntilSetAside(StoreWriter& writer, const QString& path, ReadOnlyFolder& folder,
                                   const QByteArray& old) {
    const auto fileBytes = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QDir dir = QFileInfo(path).dir();
    const QStringList asidePattern{QFileInfo(path).fileName() + QStringLiteral(".unreadable-*")};
    QVERIFY2(
        writer.failure().startsWith(QStringLiteral("The unreadable file cannot be moved aside")),
        qPrintable(writer.failure()));
    QVERIFY(!writer.retry());
    QCOMPARE(fileBytes(), old);
    QVERIFY(dir.entryList(asidePattern).isEmpty());

    folder.lift();
    QVERIFY(writer.retry());
    const QStringList aside = dir.entryList(asidePattern);
    QCOMPARE(aside.size(), 1);
    QFile kept(dir.filePath(aside.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), old);
}
