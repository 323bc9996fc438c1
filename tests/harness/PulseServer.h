/*
 * Runs a private PulseAudio server whose start-up script, written afresh on each start(), opens an
 * anonymous socket in a test folder. The script also adds the two null sinks and sets the default
 * sink's volume and mute. start() is done only once that socket exists. pactl() runs the control
 * tool against the same socket, and the destructor stops the server.
 */
#pragma once

#include "harness/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

// A PulseAudio server of the test's own, on a socket in the test's folder,
// with two null sinks: "Speakers" (the default, at 40 % and muted) and
// "Headset". Every start runs the same set-up, as a restarted server would.
class PulseServer {
public:
    static QString program() {
        return QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    }
    static QString control() { return QStandardPaths::findExecutable(QStringLiteral("pactl")); }

    // The folder is "pulse" under the test environment's root; it is created when missing.
    PulseServer() : m_dir(QDir(testEnvironment().root()).filePath(QStringLiteral("pulse"))) {
        QDir().mkpath(m_dir);
    }
    ~PulseServer() { stop(); }

    // The folder of its socket: where clients look for it as PULSE_RUNTIME_PATH.
    QString folder() const { return m_dir; }
    QString socket() const { return QDir(m_dir).filePath(QStringLiteral("native")); }

    bool start() {
        // Removes a socket left by an earlier run, so the wait below sees only the new server's
        // socket.
        QFile::remove(socket());
        const QString script = QDir(m_dir).filePath(QStringLiteral("setup.pa"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(
            QStringLiteral("load-module module-native-protocol-unix socket=%1 auth-anonymous=1\n"
                           "load-module module-null-sink sink_name=speakers "
                           "sink_properties=device.description=Speakers\n"
                           "load-module module-null-sink sink_name=headset "
                           "sink_properties=device.description=Headset\n"
                           "set-default-sink speakers\n"
                           "set-sink-volume speakers 26214\n"
                           "set-sink-mute speakers 1\n")
                .arg(socket())
                .toUtf8());
        file.close();
        // The server's error output goes to the test's own output.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // -n skips the default start-up script and -F runs this one instead. --exit-idle-time=-1
        // keeps the server running while no client is connected.
        m_process.start(program(),
                        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                         QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                         QStringLiteral("--disable-shm=yes"), QStringLiteral("--log-level=error"),
                         QStringLiteral("-F"), script});
        if (!m_process.waitForStarted(5000))
            return false;
        QElapsedTimer clock;
        clock.start();
        // Polls for up to 10 s. qWait keeps the event loop running between checks.
        while (!QFile::exists(socket()) && clock.elapsed() < 10000)
            QTest::qWait(20);
        return QFile::exists(socket());
    }

    void stop() {
        // Does nothing when no server is running, so calling stop() again, or from the destructor,
        // is harmless.
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

    // True only when pactl exits with code 0 within 5 s; PULSE_SERVER points it at this server's
    // socket.
    bool pactl(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket());
        process.setProcessEnvironment(environment);
        process.start(control(), arguments);
        return process.waitForFinished(5000) && process.exitCode() == 0;
    }

private:
    QString m_dir;
    QProcess m_process;
};
