/*
 * Maps a window's WM_CLASS instance and class to a desktop application by reading the [Desktop
 * Entry] group of each *.desktop file under the configured folders. scan() walks the folders in
 * their given order, turns each file's path into a desktop file ID, lets the first file per ID
 * decide, and keeps those that are of Type Application, not Hidden and named. forWindowClass()
 * scans on first use, answers from a cache keyed by the pair, and rescans on a miss once the last
 * scan is a minute old; find() tries StartupWMClass, then the ID, then the last part of a dotted
 * ID.
 */
#include "platform/linux/DesktopApplications.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QStandardPaths>

namespace {

// A miss, cached or new, brings a rescan once this long has passed since the last scan; a found
// application stays cached until a scan clears the cache.
constexpr qint64 kRescanAfterMs = 60'000;
// Desktop entries are small; a larger file is no entry.
constexpr qint64 kMaxEntryBytes = 256 * 1024;

// Undoes the entry escapes \s, \n, \t and \r; any other escaped character stands for itself, so
// "\\" gives one backslash, and a lone backslash at the very end is kept. Example: "a\sb" becomes
// "a b".
QString unescape(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        // Advancing i here consumes the escaped character, so the loop's own ++i moves past it.
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            out.append(QLatin1Char(' '));
            break;
        case 'n':
            out.append(QLatin1Char('\n'));
            break;
        case 't':
            out.append(QLatin1Char('\t'));
            break;
        case 'r':
            out.append(QLatin1Char('\r'));
            break;
        default:
            out.append(next);
        }
    }
    return out;
}

// The keys of the [Desktop Entry] group.
QHash<QString, QString> readEntry(const QString& path) {
    QHash<QString, QString> keys;
    QFile file(path);
    // A file too large or that cannot be opened gives no keys, so scan() drops it for want of a
    // Type.
    if (file.size() > kMaxEntryBytes || !file.open(QIODevice::ReadOnly))
        return keys;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // A header after [Desktop Entry] ends the reading, so later groups (such as actions)
        // cannot supply keys; groups before it are skipped.
        if (line.startsWith(QLatin1Char('['))) {
            if (inEntry)
                break;
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // No '=' at all, or '=' first, leaves no key.
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first line for a key wins; "Name[de]" is a different key from "Name", since the
        // bracket is part of the text.
        if (!keys.contains(key))
            keys.insert(key, unescape(line.mid(equals + 1).trimmed()));
    }
    return keys;
}

// Name[de_DE], then Name[de], then Name.
QString localizedName(const QHash<QString, QString>& keys, const QString& locale) {
    // For "de_DE" the tries are "de_DE" then "de"; an empty locale tries only plain Name.
    QStringList candidates;
    if (!locale.isEmpty()) {
        candidates.append(locale);
        const qsizetype underscore = locale.indexOf(QLatin1Char('_'));
        if (underscore > 0)
            candidates.append(locale.left(underscore));
    }
    for (const QString& candidate : candidates) {
        const QString name = keys.value(QStringLiteral("Name[%1]").arg(candidate)).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return keys.value(QStringLiteral("Name")).trimmed();
}

} // namespace

DesktopApplications::DesktopApplications(QStringList directories, QString locale)
    : m_directories(std::move(directories)), m_locale(std::move(locale)) {
    if (m_directories.isEmpty())
        m_directories = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    if (m_locale.isEmpty())
        m_locale = QLocale::system().name();
}

std::optional<DesktopApplications::Application>
DesktopApplications::forWindowClass(const QString& instance, const QString& windowClass) {
    if (instance.isEmpty() && windowClass.isEmpty())
        return std::nullopt;
    // The NUL between the parts keeps ("ab","c") and ("a","bc") apart as keys.
    const QString key = instance + QChar(0) + windowClass;
    if (!m_scanned.isValid())
        scan();
    if (const auto cached = m_cache.constFind(key); cached != m_cache.cend()) {
        // A cached application is always returned; a cached miss only while the scan is under a
        // minute old, else the lookup is done again.
        if (cached->has_value() || m_scanned.elapsed() < kRescanAfterMs)
            return *cached;
    }
    std::optional<Application> found = find(instance, windowClass);
    // Rescanning only on a miss with a stale scan bounds rescans to one a minute; scan() also
    // clears the cache and restarts the timer.
    if (!found && m_scanned.elapsed() >= kRescanAfterMs) {
        scan();
        found = find(instance, windowClass);
    }
    // Misses are cached as well, so repeated lookups of an unknown class cost nothing until the
    // minute is up.
    m_cache.insert(key, found);
    return found;
}

void DesktopApplications::scan() {
    m_entries.clear();
    m_cache.clear();
    m_scanned.start();
    // An ID found in a more important folder hides the same ID further on.
    QSet<QString> seen;
    for (const QString& directory : std::as_const(m_directories)) {
        const QDir root(directory);
        QDirIterator it(directory, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable,
                        QDirIterator::Subdirectories);
        QStringList paths;
        while (it.hasNext())
            paths.append(it.next());
        // Sorting makes which file claims an ID within one folder independent of the order the
        // iterator returns files in.
        paths.sort();
        for (const QString& path : std::as_const(paths)) {
            // "kde/konsole.desktop" relative to the folder becomes the ID "kde-konsole".
            QString id = root.relativeFilePath(path);
            id.chop(static_cast<qsizetype>(sizeof(".desktop") - 1));
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id))
                continue;
            // The ID is marked before the entry is checked, so a Hidden or non-Application entry
            // in an earlier folder still hides that ID in later ones.
            seen.insert(id);
            const QHash<QString, QString> keys = readEntry(path);
            if (keys.value(QStringLiteral("Type")) != QLatin1String("Application") ||
                keys.value(QStringLiteral("Hidden")) == QLatin1String("true"))
                continue;
            const QString name = localizedName(keys, m_locale);
            if (name.isEmpty())
                continue;
            // An entry without StartupWMClass stores an empty string, which never matches since
            // find() skips empty names.
            m_entries.append({{id, name}, keys.value(QStringLiteral("StartupWMClass")).trimmed()});
        }
    }
}

std::optional<DesktopApplications::Application>
DesktopApplications::find(const QString& instance, const QString& windowClass) const {
    // In each pass the class is tried before the instance, and entries in scan order, so earlier
    // folders win ties.
    const QStringList wanted = {windowClass, instance};
    for (const QString& name : wanted) {
        if (name.isEmpty())
            continue;
        for (const Entry& entry : m_entries) {
            if (entry.startupWMClass == name)
                return entry.application;
        }
    }
    for (const QString& name : wanted) {
        if (name.isEmpty())
            continue;
        for (const Entry& entry : m_entries) {
            if (entry.application.id.compare(name, Qt::CaseInsensitive) == 0)
                return entry.application;
        }
    }
    // Reverse-DNS IDs ("org.kde.dolphin") of programs whose class is their
    // last part ("dolphin").
    for (const QString& name : wanted) {
        // Only an undotted name is compared with the text after an ID's last dot: "dolphin" finds
        // "org.kde.dolphin"; an ID with no dot is skipped.
        if (name.isEmpty() || name.contains(QLatin1Char('.')))
            continue;
        for (const Entry& entry : m_entries) {
            const QString& id = entry.application.id;
            const qsizetype dot = id.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0 && QStringView(id).mid(dot + 1).compare(name, Qt::CaseInsensitive) == 0)
                return entry.application;
        }
    }
    return std::nullopt;
}
