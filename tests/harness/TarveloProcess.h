#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// The built program, started the way a user starts it, as a process of its
// own with per-user folders inside a temporary home.
namespace TarveloProcess {

// Runtime, config, data and temporary folders of their own inside `home`
// (private to the user, as a login makes the runtime folder), and no display.
inline QProcessEnvironment freshEnvironment(const QTemporaryDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR"}) {
        const QString path = QDir(home.path()).filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
        env.insert(QString::fromLatin1(name), path);
    }
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

// The lock a running Tarvelo holds in the runtime folder.
inline QString lockPath(const QProcessEnvironment& env) {
    return QDir(env.value("XDG_RUNTIME_DIR")).filePath("tarvelo.lock");
}

inline void start(QProcess& process, const QProcessEnvironment& env) {
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TARVELO_EXECUTABLE), {});
}

} // namespace TarveloProcess
