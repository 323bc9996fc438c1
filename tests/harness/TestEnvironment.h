#pragma once

#include "support/Log.h"

#include <QApplication>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Points every per-user folder (XDG runtime, config, data, cache and HOME)
// at a fresh temporary folder, so no test touches a real user's files.
class TestEnvironment {
public:
    TestEnvironment();
    QString root() const { return m_dir->path(); }
    // A settings file path inside the temporary folder, new on every call.
    QString freshSettingsPath();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    int m_counter = 0;
};

TestEnvironment& testEnvironment();

// Captures log lines while it lives.
class LogCapture {
public:
    struct Line {
        Log::Level level;
        QString category;
        QString message;
    };
    LogCapture();
    ~LogCapture();
    const QList<Line>& lines() const { return m_lines; }
    QStringList messages(const QString& category = {}) const;
    bool contains(const QString& message) const;
    void clear() { m_lines.clear(); }

private:
    QList<Line> m_lines;
};

#define TARVELO_TEST_MAIN(TestObject)                                                              \
    int main(int argc, char** argv) {                                                              \
        testEnvironment();                                                                         \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
