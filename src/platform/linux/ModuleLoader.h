#pragma once

#include "support/Log.h"

#include <QLibrary>
#include <QObject>
#include <QString>

#include <thread>

// Loads one of the program's modules (a shared library beside the
// executable) on a worker thread, runs its preparation there, and reports on
// the GUI thread. Loading maps the module's libraries and preparing sets up
// what they need; neither runs on the GUI thread.
//
// The worker is a plain thread with no event loop: what the preparation
// hooks into GLib's main context lands in the GUI thread's, where it is
// served. The module stays loaded for the rest of the run.
class ModuleLoader final : public QObject {
    Q_OBJECT
public:
    enum class State { unloaded, loading, loaded, failed };
    Q_ENUM(State)

    // A module's prepare entry point: run on the worker with the interface
    // version the program was built with; false when the module is of
    // another version (which fails the load). A module named without one is
    // only loaded.
    using PrepareFunction = bool (*)(int version);

    ModuleLoader(QString path, QByteArray prepareEntryPoint, QByteArray openEntryPoint,
                 int interfaceVersion, QObject* parent = nullptr);
    // Waits for the worker.
    ~ModuleLoader() override;

    // The module beside the program's executable.
    static QString pathBesideExecutable(const QString& fileName);
    // Loads and prepares the module on the calling thread (one that is not
    // the GUI thread) and returns its open entry point; nullptr with the
    // reason in `error` when it cannot be used.
    static QFunctionPointer loadHere(const QString& path, const QByteArray& prepareEntryPoint,
                                     const QByteArray& openEntryPoint, int interfaceVersion,
                                     QString* error);

    // Where a module sends its own log lines (it has its own copy of Log):
    // through the program's, so that they land where the program's do.
    static Log::Sink programLog();

    State state() const { return m_state; }
    // Starts loading; does nothing once begun.
    void load();
    // The open entry point once loaded; nullptr before and after a failure.
    QFunctionPointer openFunction() const { return m_open; }
    // Why the load failed.
    const QString& errorString() const { return m_error; }

Q_SIGNALS:
    // Loaded or failed; on the GUI thread, never inside load().
    void finished();

private:
    void done(QFunctionPointer open, const QString& error);

    QString m_path;
    QByteArray m_prepareEntryPoint;
    QByteArray m_openEntryPoint;
    int m_interfaceVersion;
    State m_state = State::unloaded;
    QFunctionPointer m_open = nullptr;
    QString m_error;
    std::thread m_worker;
};
