#include "platform/linux/ModuleLoader.h"

#include <QCoreApplication>
#include <QDir>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

ModuleLoader::ModuleLoader(QString path, QByteArray prepareEntryPoint, QByteArray openEntryPoint,
                           int interfaceVersion, QObject* parent)
    : QObject(parent), m_path(std::move(path)), m_prepareEntryPoint(std::move(prepareEntryPoint)),
      m_openEntryPoint(std::move(openEntryPoint)), m_interfaceVersion(interfaceVersion) {}

ModuleLoader::~ModuleLoader() {
    // A report it posts meanwhile goes with this object.
    if (m_worker.joinable())
        m_worker.join();
}

QString ModuleLoader::pathBesideExecutable(const QString& fileName) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
}

void ModuleLoader::load() {
    if (m_state != State::unloaded)
        return;
    m_state = State::loading;
    m_worker = std::thread([this, path = m_path, prepareName = m_prepareEntryPoint,
                            openName = m_openEntryPoint, version = m_interfaceVersion] {
        // Behind the GUI thread, and the X server's reader with it, when
        // they want the same processor (so are the helpers it starts).
        setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
        QLibrary library(path);
        QFunctionPointer open = nullptr;
        QString error;
        if (!library.load()) {
            error = library.errorString();
        } else {
            // A module without a preparation checks its version when opened.
            const auto prepare =
                prepareName.isEmpty()
                    ? nullptr
                    : reinterpret_cast<PrepareFunction>(library.resolve(prepareName.constData()));
            open = library.resolve(openName.constData());
            if ((!prepare && !prepareName.isEmpty()) || !open) {
                error = library.errorString();
                open = nullptr;
            } else if (prepare && !prepare(version)) {
                error = QStringLiteral("the module is of another version");
                open = nullptr;
            }
        }
        // Never unloaded: what it set up stays in use.
        QMetaObject::invokeMethod(
            this, [this, open, error] { done(open, error); }, Qt::QueuedConnection);
    });
}

void ModuleLoader::done(QFunctionPointer open, const QString& error) {
    m_open = open;
    m_error = error;
    m_state = open ? State::loaded : State::failed;
    Q_EMIT finished();
}
