/*
 * Turns a printf-like format with optional %{private} and %{bool} modifiers plus typed LogArg
 * values into one message text, then delivers it. Delivery tries an installed sink first, then the
 * systemd journal's native datagram protocol, then a timestamped line on stderr. printLine skips
 * the journal and writes a bare line to stdout. The only shared state is the sink, which setSink
 * replaces and every write reads under one mutex.
 */
#include "support/Log.h"

#include <QDateTime>
#include <QFileInfo>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Guards g_sink. The sink is called while this lock is held, so a setSink from another thread
// waits until that call returns.
std::mutex g_sinkMutex;
Log::Sink g_sink;

const char* const kJournalSocket = "/run/systemd/journal/socket";

bool journalAvailable() {
    // Checked once per process: a journal socket that appears or vanishes later is not noticed.
    static const bool available = QFileInfo::exists(QString::fromLatin1(kJournalSocket));
    return available;
}

// Standard syslog priorities: 7 debug, 6 info, 3 error. The fallback covers a value outside the
// enum.
int syslogPriority(Log::Level level) {
    switch (level) {
    case Log::Level::Debug:
        return 7;
    case Log::Level::Info:
        return 6;
    case Log::Level::Error:
        return 3;
    }
    return 6;
}

// Plain form is NAME=value. A value holding a newline needs the length-prefixed form instead: the
// name, a newline, the size as 8 little-endian bytes, then the value. For example, "a\nb" gets the
// size bytes 03 00 00 00 00 00 00 00.
void appendField(QByteArray& out, const char* name, const QByteArray& value) {
    if (!value.contains('\n')) {
        out += name;
        out += '=';
        out += value;
        out += '\n';
        return;
    }
    // Binary-safe form of the native journal protocol.
    out += name;
    out += '\n';
    const quint64 size = static_cast<quint64>(value.size());
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((size >> (8 * i)) & 0xff);
    out += value;
    out += '\n';
}

// Builds one datagram per message on a fresh socket. False on any failure or short send, so
// write() falls back to stderr. MSG_NOSIGNAL keeps a failed send from raising SIGPIPE.
bool sendToJournal(Log::Level level, const QString& category, const QString& message) {
    QByteArray datagram;
    appendField(datagram, "MESSAGE", message.toUtf8());
    appendField(datagram, "PRIORITY", QByteArray::number(syslogPriority(level)));
    appendField(datagram, "SYSLOG_IDENTIFIER", "tarvelo");
    appendField(datagram, "TARVELO_SUBSYSTEM", Log::subsystem().toUtf8());
    appendField(datagram, "TARVELO_CATEGORY", category.toUtf8());

    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", kJournalSocket);
    const auto sent =
        ::sendto(fd, datagram.constData(), static_cast<size_t>(datagram.size()), MSG_NOSIGNAL,
                 reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::close(fd);
    return sent == datagram.size();
}

const char* levelName(Log::Level level) {
    switch (level) {
    case Log::Level::Debug:
        return "debug";
    case Log::Level::Info:
        return "info";
    case Log::Level::Error:
        return "error";
    }
    return "info";
}

// Debug lines are for a developer's session, as in the unified log: they are
// written only when TARVELO_DEBUG is set.
bool debugEnabled() {
    // Read on the first debug line only; changing the variable afterwards has no effect.
    static const bool enabled = !qEnvironmentVariableIsEmpty("TARVELO_DEBUG");
    return enabled;
}

// One parsed conversion: the flag characters, width and precision (-1 when absent), the %{...}
// modifiers and the conversion letter.
struct Spec {
    QByteArray flags;
    int width = -1;
    int precision = -1;
    bool isPrivate = false;
    bool isBool = false;
    char conversion = 0;
};

// Builds both a signed and an unsigned view of the argument, so -1 under %x prints
// ffffffffffffffff. A double is truncated toward zero. The 9.2e18 bound stays below 2^63 (about
// 9.22e18), so the cast is always defined.
QString formatInteger(const Spec& spec, const LogArg& arg) {
    std::int64_t signedValue = 0;
    std::uint64_t unsignedValue = 0;
    bool isUnsigned = false;
    const auto& v = arg.value();
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        signedValue = *i;
        unsignedValue = static_cast<std::uint64_t>(*i);
    } else if (const auto* u = std::get_if<std::uint64_t>(&v)) {
        unsignedValue = *u;
        signedValue = static_cast<std::int64_t>(*u);
        isUnsigned = true;
    } else if (const auto* b = std::get_if<bool>(&v)) {
        signedValue = *b ? 1 : 0;
        unsignedValue = signedValue;
    } else if (const auto* d = std::get_if<double>(&v)) {
        // Never convert a value that does not fit; show it as it is.
        if (!std::isfinite(*d) || std::fabs(*d) >= 9.2e18)
            return QString::number(*d);
        signedValue = static_cast<std::int64_t>(*d);
        unsignedValue = static_cast<std::uint64_t>(signedValue);
    } else {
        return arg.toText();
    }
    QByteArray fmt = "%" + spec.flags;
    if (spec.width >= 0)
        fmt += QByteArray::number(spec.width);
    if (spec.precision >= 0)
        fmt += "." + QByteArray::number(spec.precision);
    switch (spec.conversion) {
    case 'x':
    case 'X':
    case 'o':
        // The caller's length modifiers were skipped during parsing; "ll" is added so the 64-bit
        // value matches the format.
        fmt += "ll";
        fmt += spec.conversion;
        return QString::asprintf(fmt.constData(), static_cast<unsigned long long>(unsignedValue));
    case 'u':
        fmt += "llu";
        return QString::asprintf(fmt.constData(), static_cast<unsigned long long>(unsignedValue));
    default:
        // A uint64 argument under %d prints as unsigned, so 2^64-1 does not show as -1.
        if (isUnsigned) {
            fmt += "llu";
            return QString::asprintf(fmt.constData(),
                                     static_cast<unsigned long long>(unsignedValue));
        }
        fmt += "lld";
        return QString::asprintf(fmt.constData(), static_cast<long long>(signedValue));
    }
}

// Integers and bools become doubles. Flags, width and precision carry over, so "%08.2f" with 3
// gives "00003.00".
QString formatFloat(const Spec& spec, const LogArg& arg) {
    double value = 0;
    const auto& v = arg.value();
    if (const auto* d = std::get_if<double>(&v))
        value = *d;
    else if (const auto* i = std::get_if<std::int64_t>(&v))
        value = static_cast<double>(*i);
    else if (const auto* u = std::get_if<std::uint64_t>(&v))
        value = static_cast<double>(*u);
    else if (const auto* b = std::get_if<bool>(&v))
        value = *b ? 1 : 0;
    else
        return arg.toText();
    QByteArray fmt = "%" + spec.flags;
    if (spec.width >= 0)
        fmt += QByteArray::number(spec.width);
    if (spec.precision >= 0)
        fmt += "." + QByteArray::number(spec.precision);
    fmt += spec.conversion;
    return QString::asprintf(fmt.constData(), value);
}

// Used only for text results; numbers are padded by asprintf itself. Width 5 turns "ab" into "
// ab", or "ab   " with the '-' flag.
QString pad(const Spec& spec, const QString& text) {
    if (spec.width < 0 || text.size() >= spec.width)
        return text;
    const QString fill(spec.width - text.size(), QLatin1Char(' '));
    return spec.flags.contains('-') ? text + fill : fill + text;
}

} // namespace

// Numbers use QString::number's default form, so a double shows at most 6 significant digits.
QString LogArg::toText() const {
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>)
                return v;
            else if constexpr (std::is_same_v<T, bool>)
                return v ? QStringLiteral("true") : QStringLiteral("false");
            else
                return QString::number(v);
        },
        m_value);
}

// What %{bool} prints: a non-empty string, or any non-zero number or bool, is true.
bool LogArg::isTruthy() const {
    return std::visit(
        [](const auto& v) -> bool {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>)
                return !v.isEmpty();
            else
                return v != 0;
        },
        m_value);
}

// Literal bytes are gathered and decoded as UTF-8 only when a conversion or the end flushes them,
// so a multi-byte character is never split. Each conversion takes the next argument in order.
QString Log::format(const char* format, const std::vector<LogArg>& args) {
    QString out;
    size_t next = 0;
    const char* p = format ? format : "";
    QByteArray literal;
    auto flushLiteral = [&] {
        out += QString::fromUtf8(literal);
        literal.clear();
    };
    while (*p) {
        if (*p != '%') {
            literal += *p++;
            continue;
        }
        if (p[1] == '%') {
            literal += '%';
            p += 2;
            continue;
        }
        const char* start = p++;
        Spec spec;
        if (*p == '{') {
            const char* close = std::strchr(p, '}');
            // An unclosed brace copies the rest of the format, from its '%', literally and ends
            // parsing.
            if (!close) {
                literal += start;
                break;
            }
            const QByteArray modifiers(p + 1, static_cast<int>(close - p - 1));
            // Modifiers are comma-separated and unknown words are ignored. Private is checked
            // before bool when formatting, so it wins.
            for (const QByteArray& m : modifiers.split(',')) {
                const QByteArray word = m.trimmed();
                if (word == "private")
                    spec.isPrivate = true;
                else if (word == "bool" || word == "BOOL")
                    spec.isBool = true;
            }
            p = close + 1;
        }
        while (*p && std::strchr("-+ #0", *p))
            spec.flags += *p++;
        if (*p == '*') {
            // A '*' width takes no argument, so the next conversion still gets the next argument.
            ++p; // a width taken from the arguments is not supported; ignore it
        } else if (std::isdigit(static_cast<unsigned char>(*p))) {
            spec.width = 0;
            while (std::isdigit(static_cast<unsigned char>(*p)))
                spec.width = spec.width * 10 + (*p++ - '0');
        }
        if (*p == '.') {
            ++p;
            spec.precision = 0;
            while (std::isdigit(static_cast<unsigned char>(*p)))
                spec.precision = spec.precision * 10 + (*p++ - '0');
        }
        // Length modifiers are skipped because each LogArg carries its own type.
        while (*p && std::strchr("hlLqjzt", *p))
            ++p;
        // A format ending inside a conversion keeps that unfinished text literally.
        if (!*p) {
            literal += start;
            break;
        }
        spec.conversion = *p++;
        flushLiteral();
        // With more conversions than arguments, the conversion text itself is printed, for example
        // "%5d".
        if (next >= args.size()) {
            out += QString::fromUtf8(QByteArray(start, static_cast<int>(p - start)));
            continue;
        }
        const LogArg& arg = args[next++];
        // Still consumes its argument, and the placeholder is not padded.
        if (spec.isPrivate) {
            out += QStringLiteral("<private>");
            continue;
        }
        if (spec.isBool) {
            out += pad(spec, arg.isTruthy() ? QStringLiteral("true") : QStringLiteral("false"));
            continue;
        }
        switch (spec.conversion) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            out += formatInteger(spec, arg);
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            out += formatFloat(spec, arg);
            break;
        case 'c': {
            const auto* i = std::get_if<std::int64_t>(&arg.value());
            // Only an int64 argument becomes a character, truncated to one UTF-16 code unit; any
            // other type prints its text.
            out += i ? QString(QChar(static_cast<char16_t>(*i))) : arg.toText();
            break;
        }
        default: // s, @, p and anything else: the argument's text
            out += pad(spec, arg.toText());
            break;
        }
    }
    flushLiteral();
    return out;
}

void Log::setSink(Sink sink) {
    std::lock_guard lock(g_sinkMutex);
    g_sink = std::move(sink);
}

// The sink gets every level, including debug. Without a sink, debug lines pass only when enabled.
// The stderr line reads "<ISO time with ms> <level> [<subsystem>:<category>] <message>".
void Log::write(Level level, const char* fmt, const std::vector<LogArg>& args) const {
    const QString message = format(fmt, args);
    {
        std::lock_guard lock(g_sinkMutex);
        if (g_sink) {
            g_sink(level, m_category, message);
            return;
        }
    }
    if (level == Level::Debug && !debugEnabled())
        return;
    if (journalAvailable() && sendToJournal(level, m_category, message))
        return;
    const QByteArray line =
        QStringLiteral("%1 %2 [%3:%4] %5\n")
            .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs),
                 QString::fromLatin1(levelName(level)), subsystem(), m_category, message)
            .toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
}

// For user-facing output: "category: message" on stdout, flushed at once, with no level, time or
// journal. A sink receives it as Info.
void Log::printLine(const char* fmt, const std::vector<LogArg>& args) const {
    const QString message = format(fmt, args);
    {
        std::lock_guard lock(g_sinkMutex);
        if (g_sink) {
            g_sink(Level::Info, m_category, message);
            return;
        }
    }
    const QByteArray line = (m_category + QStringLiteral(": ") + message + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}
