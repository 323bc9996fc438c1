#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

// One argument of a log message. Accepts the usual value types so that
// printf-style formats can be checked against what is actually passed.
class LogArg {
public:
    using Value = std::variant<std::int64_t, std::uint64_t, double, bool, QString>;

    template <typename T>
    requires std::is_integral_v<T> &&(!std::is_same_v<T, bool>)LogArg(T v) {
        if constexpr (std::is_signed_v<T>)
            m_value = static_cast<std::int64_t>(v);
        else
            m_value = static_cast<std::uint64_t>(v);
    }
    template <typename T>
    requires std::is_enum_v<T> LogArg(T v) : m_value(static_cast<std::int64_t>(v)) {}
    LogArg(bool v) : m_value(v) {}
    LogArg(double v) : m_value(v) {}
    LogArg(float v) : m_value(static_cast<double>(v)) {}
    LogArg(const char* v) : m_value(QString::fromUtf8(v ? v : "(null)")) {}
    LogArg(const QString& v) : m_value(v) {}
    LogArg(const QByteArray& v) : m_value(QString::fromUtf8(v)) {}
    LogArg(const std::string& v) : m_value(QString::fromStdString(v)) {}

    const Value& value() const { return m_value; }
    QString toText() const;
    bool isTruthy() const;

private:
    Value m_value;
};

// Logging under the subsystem "com.tarvelo.app" with one category per
// component. Messages are printf-style; the os_log specifiers %{public}s,
// %{private}s (redacted) and %{bool}d are understood.
class Log {
public:
    enum class Level { Debug, Info, Error };

    explicit Log(QString category) : m_category(std::move(category)) {}

    static QString subsystem() { return QStringLiteral("com.tarvelo.app"); }
    const QString& category() const { return m_category; }

    template <typename... Args> void debug(const char* format, const Args&... args) const {
        write(Level::Debug, format, {LogArg(args)...});
    }
    template <typename... Args> void info(const char* format, const Args&... args) const {
        write(Level::Info, format, {LogArg(args)...});
    }
    template <typename... Args> void error(const char* format, const Args&... args) const {
        write(Level::Error, format, {LogArg(args)...});
    }
    // Components that report on standard output write "<category>: <message>".
    template <typename... Args> void print(const char* format, const Args&... args) const {
        printLine(format, {LogArg(args)...});
    }

    static QString format(const char* format, const std::vector<LogArg>& args);

    // Replaces where messages go (tests capture them); an empty sink restores
    // the journal/stderr output.
    using Sink = std::function<void(Level, const QString& category, const QString& message)>;
    static void setSink(Sink sink);

private:
    void write(Level level, const char* format, const std::vector<LogArg>& args) const;
    void printLine(const char* format, const std::vector<LogArg>& args) const;

    QString m_category;
};
