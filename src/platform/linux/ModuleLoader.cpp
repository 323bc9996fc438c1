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

Log::Sink ModuleLoader::programLog() {
    return [](Log::Level level, const QString& category, const QString& message) {
        const Log log(category);
        switch (level) {
        case Log::Level::Debug:
            log.debug("%{public}s", message);
            break;
        case Log::Level::Info:
            log.info("%{public}s", message);
            break;
        case Log::Level::Error:
            log.error("%{public}s", message);
            break;
        }
    };
}

QFunctionPointer ModuleLoader::loadHere(const QString& path, const QByteArray& prepareEntryPoint,
                                        const QByteArray& openEntryPoint, int interfaceVersion,
                                        QString* error) {
    QLibrary library(path);
    if (!library.load()) {
        *error = library.errorString();
        return nullptr;
    }
    // A module without a preparation checks its version when opened.
    const auto prepare =
        prepareEntryPoint.isEmpty()
            ? nullptr
            : reinterpret_cast<PrepareFunction>(library.resolve(prepareEntryPoint.constData()));
    const QFunctionPointer open = library.resolve(openEntryPoint.constData());
    if ((!prepare && !prepareEntryPoint.isEmpty()) || !open) {
        // QLibrary says nothing of a missing symbol ("Unknown error"): say
        // which, of which file (another library put in the module's place).
        *error = QStringLiteral("%1 has no entry point %2")
                     .arg(library.fileName(),
                          QString::fromLatin1(!prepare && !prepareEntryPoint.isEmpty()
                                                  ? prepareEntryPoint
                                                  : openEntryPoint));
        return nullptr;
    }
    if (prepare && !prepare(interfaceVersion)) {
        *error = QStringLiteral("the module is of another version");
        return nullptr;
    }
    // Never unloaded: what it set up stays in use.
    return open;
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
        QString error;
        const QFunctionPointer open = loadHere(path, prepareName, openName, version, &error);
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
