/*
 * Gives the process its own per-user folders inside one temporary folder and hands out settings
 * paths inside it. LogCapture routes log lines into a list while it lives.
 */
#include "harness/TestEnvironment.h"

#include "support/AppFolder.h"

#include <QDir>

// Each variable points at a subfolder of a single temporary folder: runtime, config, data, cache
// and home.
TestEnvironment::TestEnvironment() : m_dir(std::make_unique<QTemporaryDir>()) {
    const QString base = m_dir->path();
    const struct {
        const char* variable;
        const char* folder;
    } folders[] = {{"XDG_RUNTIME_DIR", "runtime"},
                   {"XDG_CONFIG_HOME", "config"},
                   {"XDG_DATA_HOME", "data"},
                   {"XDG_CACHE_HOME", "cache"},
                   {"HOME", "home"}};
    for (const auto& f : folders) {
        const QString path = QDir(base).filePath(QString::fromLatin1(f.folder));
        QDir().mkpath(path);
        // The runtime folder alone gets owner-only access, as XDG requires of that folder.
        if (QLatin1String(f.variable) == QLatin1String("XDG_RUNTIME_DIR"))
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner);
        qputenv(f.variable, path.toUtf8());
    }
    // The app folder goes under the data folder set above.
    AppFolder::setOverride(QDir(base).filePath(QStringLiteral("data/Tarvelo")));
}

QString TestEnvironment::freshSettingsPath() {
    // The counter goes up before use, so the first path is settings-1.json, then settings-2.json.
    return QDir(m_dir->path()).filePath(QStringLiteral("settings-%1.json").arg(++m_counter));
}

TestEnvironment& testEnvironment() {
    // Made on first call; TARVELO_TEST_MAIN calls it before the QApplication exists.
    static TestEnvironment environment;
    return environment;
}

LogCapture::LogCapture() {
    Log::setSink([this](Log::Level level, const QString& category, const QString& message) {
        m_lines.append({level, category, message});
    });
}

LogCapture::~LogCapture() {
    // Unsets the sink when the capture ends.
    Log::setSink({});
}

// An empty category returns every captured message.
QStringList LogCapture::messages(const QString& category) const {
    QStringList out;
    for (const Line& line : m_lines) {
        if (category.isEmpty() || line.category == category)
            out.append(line.message);
    }
    return out;
}

// Needs an exact match of the whole message.
bool LogCapture::contains(const QString& message) const {
    for (const Line& line : m_lines) {
        if (line.message == message)
            return true;
    }
    return false;
}
