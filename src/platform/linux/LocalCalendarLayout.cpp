/*
 * Finds the local calendars on disk from Evolution, a vdir tree, and khal's and vdirsyncer's
 * configuration files, and builds one LocalCalendarLayout of sources, file stamps and folders for
 * them. scan() runs the Evolution pass first, then scanVdir over the vdir root and over the
 * folders the two configuration parsers name. Every pass shares one Seen set of device and inode
 * pairs, so whichever pass reaches a file or folder first claims it. Each file is opened through
 * openRegularFile and read under a size cap, so a FIFO, a device or an oversized file is refused
 * rather than waited on.
 */
#include "platform/linux/LocalCalendarLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Title and colour files are a line or two; anything longer is not one.
constexpr qint64 kSmallFileLimit = 4096;
// Source descriptions and configuration files.
constexpr qint64 kConfigFileLimit = 256 * 1024;
// Lines past this many in a configuration file are dropped unread.
constexpr int kConfigLines = 10000;
// Levels below the vdir root that are searched: the root is level 0, so its great-grandchildren
// are the deepest reached.
constexpr int kVdirDepth = 3;
// Folders a "discover" pattern of khal may name.
constexpr int kPatternMatches = 256;

using FileId = std::pair<quint64, quint64>;

// Reads the whole file only when it holds at most `limit` bytes. One byte more than the smaller of
// size and limit is asked for, so a file that grew past the limit is refused: with limit 4096 and
// 5000 bytes, 4097 come back and the result is none. Any open error also gives none.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 limit) {
    QFile file;
    if (LocalCalendarLayout::openRegularFile(file, path))
        return std::nullopt;
    const QByteArray data = file.read(std::min(file.size(), limit) + 1);
    if (data.size() > limit)
        return std::nullopt;
    return data;
}

// A title or colour file's text with surrounding whitespace trimmed; none when it is missing, not
// regular or over 4096 bytes.
std::optional<QString> readSmallFile(const QString& path) {
    const std::optional<QByteArray> data = readRegularFile(path, kSmallFileLimit);
    if (!data)
        return std::nullopt;
    return QString::fromUtf8(*data).trimmed();
}

// Splits on '\n' and keeps at most kConfigLines lines; a '\r' before the newline survives into the
// line, but the callers trim it off.
QStringList linesOf(const QByteArray& text) {
    QStringList lines = QString::fromUtf8(text).split(u'\n');
    if (lines.size() > kConfigLines)
        lines.resize(kConfigLines);
    return lines;
}

// Full paths of a folder's entries in name order. Names starting with '.' are dropped here even
// when `filters` asks for hidden entries; "." and ".." are never listed.
QStringList sortedEntries(const QString& folder, QDir::Filters filters,
                          const QStringList& nameFilters = {}) {
    QDir dir(folder);
    dir.setFilter(filters | QDir::NoDotAndDotDot);
    dir.setSorting(QDir::Name);
    if (!nameFilters.isEmpty())
        dir.setNameFilters(nameFilters);
    QStringList paths;
    for (const QString& name : dir.entryList()) {
        if (!name.startsWith(u'.'))
            paths.append(dir.filePath(name));
    }
    return paths;
}

// The values of a key file, as "Group/Key"; none when it cannot be read.
std::optional<QMap<QString, QString>> readKeyFile(const QString& path) {
    const std::optional<QByteArray> text = readRegularFile(path, kConfigFileLimit);
    if (!text)
        return std::nullopt;
    QMap<QString, QString> values;
    QString group;
    for (const QString& raw : linesOf(*text)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        values.insert(group + u'/' + line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return values;
}

// Walks up from `path` until it reaches a folder that exists, so a watcher has something to watch
// until the root is made. It is empty only when even the top of the path is not a folder.
QString nearestExisting(const QString& path) {
    QString current = QFileInfo(path).absoluteFilePath();
    while (!QFileInfo(current).isDir()) {
        const QString up = QFileInfo(current).absolutePath();
        if (up == current)
            return QString();
        current = up;
    }
    return current;
}

// Records the stamp only when stat succeeds; callers also use the result as a test that the path
// exists.
std::optional<LocalCalendarLayout::Stamp> addStamp(LocalCalendarLayout& layout,
                                                   const QString& path) {
    const auto stamp = LocalCalendarLayout::stampOf(path);
    if (stamp)
        layout.stamps.insert(path, *stamp);
    return stamp;
}

// ~ and ~user at the start, as Python's os.path.expanduser reads them.
QString expandUser(const QString& path) {
    if (!path.startsWith(u'~'))
        return path;
    qsizetype slash = path.indexOf(u'/', 1);
    if (slash < 0)
        slash = path.size();
    QString home;
    if (slash == 1) {
        if (!qEnvironmentVariableIsSet("HOME"))
            return path;
        home = qEnvironmentVariable("HOME");
    } else {
        const QByteArray user = path.mid(1, slash - 1).toLocal8Bit();
        passwd entry{};
        passwd* found = nullptr;
        std::vector<char> buffer(16384);
        if (getpwnam_r(user.constData(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
            !found)
            return path;
        home = QFile::decodeName(found->pw_dir);
    }
    while (home.endsWith(u'/'))
        home.chop(1);
    const QString expanded = home + path.mid(slash);
    return expanded.isEmpty() ? QStringLiteral("/") : expanded;
}

// $name and ${name} of the environment, as Python's os.path.expandvars
// reads them: an unknown name stays as written. No shell is involved.
QString expandVariables(const QString& path) {
    static const QRegularExpression variable(QStringLiteral(R"(\$([A-Za-z0-9_]+|\{[^}]*\}))"));
    QString out;
    qsizetype done = 0;
    for (auto it = variable.globalMatch(path); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString name = match.captured(1);
        if (name.startsWith(u'{'))
            name = name.mid(1, name.size() - 2);
        out += path.mid(done, match.capturedStart() - done);
        const QByteArray key = name.toLocal8Bit();
        out += !key.isEmpty() && qEnvironmentVariableIsSet(key.constData())
                   ? qEnvironmentVariable(key.constData())
                   : match.captured(0);
        done = match.capturedEnd();
    }
    return out + path.mid(done);
}

// A value of a khal (configobj) file: quotes taken off, a comment after an
// unquoted value dropped.
QString configValue(const QString& text) {
    const QString value = text.trimmed();
    if (value.size() >= 2 && (value.startsWith(u'"') || value.startsWith(u'\''))) {
        const qsizetype close = value.indexOf(value[0], 1);
        if (close > 0)
            return value.mid(1, close - 1);
    }
    const qsizetype comment = value.indexOf(u'#');
    return (comment < 0 ? value : value.left(comment)).trimmed();
}

// The folders a shell-style pattern of folders names (each part of the path
// may hold *, ? and [...]; ** counts as *), in name order.
QStringList foldersMatching(const QString& pattern) {
    if (!pattern.contains(u'*') && !pattern.contains(u'?') && !pattern.contains(u'['))
        return {pattern};
    QStringList found{QStringLiteral("/")};
    for (const QString& part : pattern.split(u'/', Qt::SkipEmptyParts)) {
        QStringList next;
        const bool wild = part.contains(u'*') || part.contains(u'?') || part.contains(u'[');
        QString filter = part;
        filter.replace(QStringLiteral("**"), QStringLiteral("*"));
        for (const QString& folder : std::as_const(found)) {
            if (!wild) {
                next.append(QDir(folder).filePath(part));
                continue;
            }
            QDir dir(folder);
            dir.setFilter(QDir::Dirs | QDir::NoDotAndDotDot |
                          (part.startsWith(u'.') ? QDir::Hidden : QDir::Filters()));
            dir.setSorting(QDir::Name);
            dir.setNameFilters({filter});
            for (const QString& name : dir.entryList()) {
                if (next.size() >= kPatternMatches)
                    break;
                next.append(dir.filePath(name));
            }
        }
        found = next;
        if (found.isEmpty())
            break;
    }
    return found;
}

// The calendar folders of a khal configuration.
QStringList khalFolders(const QByteArray& text) {
    QStringList folders;
    QString section;
    bool inCalendar = false;
    QString path;
    QString type;
    const auto flush = [&] {
        if (inCalendar && !path.isEmpty() && type != QLatin1String("birthdays")) {
            const QString expanded = expandUser(expandVariables(path));
            if (QDir::isAbsolutePath(expanded)) {
                folders += type == QLatin1String("discover") ? foldersMatching(expanded)
                                                             : QStringList{expanded};
            }
        }
        inCalendar = false;
        path.clear();
        type.clear();
    };
    for (const QString& raw : linesOf(text)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            flush();
            qsizetype depth = 0;
            while (depth < line.size() && line[depth] == u'[')
                ++depth;
            const QString name = line.mid(depth, line.indexOf(u']') - depth).trimmed();
            if (depth == 1)
                section = name;
            inCalendar = depth == 2 && section == QLatin1String("calendars");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inCalendar || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (key == QLatin1String("path"))
            path = configValue(line.mid(equals + 1));
        else if (key == QLatin1String("type"))
            type = configValue(line.mid(equals + 1));
    }
    flush();
    return folders;
}

// A JSON value of a vdirsyncer configuration, when it is a string.
std::optional<QString> jsonString(const QString& text) {
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"));
    if (!document.isArray() || document.array().size() != 1 || !document.array()[0].isString())
        return std::nullopt;
    return document.array()[0].toString();
}

// The folders of the filesystem storages of .ics files of a vdirsyncer
// configuration.
QStringList vdirsyncerFolders(const QByteArray& text) {
    QStringList folders;
    bool inStorage = false;
    QMap<QString, QString> values;
    const auto flush = [&] {
        const auto type = jsonString(values.value(QStringLiteral("type")));
        const auto extension = jsonString(values.value(QStringLiteral("fileext")));
        const auto path = jsonString(values.value(QStringLiteral("path")));
        if (inStorage && type == QLatin1String("filesystem") &&
            extension == QLatin1String(".ics") && path) {
            const QString expanded = QDir::cleanPath(expandUser(*path));
            if (QDir::isAbsolutePath(expanded))
                folders.append(expanded);
        }
        inStorage = false;
        values.clear();
    };
    for (const QString& raw : linesOf(text)) {
        if (raw.startsWith(u' ') || raw.startsWith(u'\t'))
            continue; // a continued value: no storage key is written so
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            flush();
            const QStringList words = line.mid(1, line.size() - 2).split(u' ', Qt::SkipEmptyParts);
            inStorage = words.size() == 2 && words[0] == QLatin1String("storage");
            continue;
        }
        qsizetype split = line.indexOf(u'=');
        const qsizetype colon = line.indexOf(u':');
        if (split < 0 || (colon >= 0 && colon < split))
            split = colon;
        if (inStorage && split > 0)
            values.insert(line.left(split).trimmed().toLower(), line.mid(split + 1).trimmed());
    }
    flush();
    return folders;
}

// The folders named by the first configuration file of `paths` that exists.
QStringList configuredFolders(const QStringList& paths, QStringList (*parse)(const QByteArray&),
                              LocalCalendarLayout& layout) {
    // The first path that exists is stamped and is the only one used. If it cannot be read, the
    // result is empty and the later paths are not tried.
    for (const QString& path : paths) {
        if (!addStamp(layout, path))
            continue;
        const std::optional<QByteArray> text = readRegularFile(path, kConfigFileLimit);
        return text ? parse(*text) : QStringList();
    }
    return {};
}

// Device and inode pairs already reached. Since stat follows links, a link and its target count as
// one, which also stops loops of links.
struct Seen {
    QSet<FileId> folders;
    QSet<FileId> files;
};

// A file's stamp when it was not met before.
std::optional<LocalCalendarLayout::Stamp> firstSight(LocalCalendarLayout& layout,
                                                     const QString& path, Seen& seen) {
    // Records the stamp only on the first visit, so the path that is reached first is the one the
    // layout lists.
    const auto stamp = LocalCalendarLayout::stampOf(path);
    if (!stamp || seen.files.contains({stamp->device, stamp->inode}))
        return std::nullopt;
    seen.files.insert({stamp->device, stamp->inode});
    layout.stamps.insert(path, *stamp);
    return stamp;
}

// Whether a calendar's source description leaves it on: switched on and
// selected, as it is unless it says otherwise.
bool switchedOn(const QMap<QString, QString>& keys) {
    // A value of "false" or "0" under either key switches the calendar off; a missing key, or any
    // other value such as "False", leaves it on.
    for (const QLatin1String key :
         {QLatin1String("Data Source/Enabled"), QLatin1String("Calendar/Selected")}) {
        const QString value = keys.value(key);
        if (value == QLatin1String("false") || value == QLatin1String("0"))
            return false;
    }
    return true;
}

// Nothing is listed, not even the sources folder, when the calendars folder is missing. A source
// that evolutionRead leaves out adds neither its folder nor any stamp. A folder that is read is
// watched even before it holds calendar.ics, so the file appearing is seen. The built-in "system"
// folder is read with no description at all; its title then falls back to the folder name.
void scanEvolution(const LocalCalendarLayout::Roots& roots, LocalCalendarLayout& layout,
                   Seen& seen) {
    if (!QFileInfo(roots.evolutionCalendars).isDir())
        return;
    layout.folders.append(roots.evolutionCalendars);
    if (QFileInfo(roots.evolutionSources).isDir())
        layout.folders.append(roots.evolutionSources);
    for (const QString& folder : sortedEntries(roots.evolutionCalendars, QDir::Dirs)) {
        const QString name = QFileInfo(folder).fileName();
        const bool personal = name == QLatin1String("system");
        const QString source = personal ? QStringLiteral("system-calendar") : name;
        if (!roots.evolutionRead.reads(source))
            continue;
        layout.folders.append(folder);
        const QString file = QDir(folder).filePath(QStringLiteral("calendar.ics"));
        if (!QFileInfo(file).isFile())
            continue;
        // Stamped whether the calendar is read or not: its description
        // appearing, or switching it on again, is a change.
        const QString description =
            QDir(roots.evolutionSources).filePath(source + QStringLiteral(".source"));
        addStamp(layout, description);
        const std::optional<QMap<QString, QString>> described = readKeyFile(description);
        // A calendar deleted in Evolution or GNOME Calendar loses its
        // description but keeps its folder until the service next starts.
        if (!personal && (!described || !switchedOn(*described)))
            continue;
        const QMap<QString, QString> keys = described.value_or(QMap<QString, QString>());
        if (!firstSight(layout, file, seen))
            continue;

        LocalCalendarLayout::Source entry;
        entry.folder = folder;
        entry.calendar.title = keys.value(QStringLiteral("Data Source/DisplayName"), name);
        if (entry.calendar.title.isEmpty())
            entry.calendar.title = name;
        entry.calendar.color =
            LocalCalendarLayout::parseColor(keys.value(QStringLiteral("Calendar/Color")));
        entry.files = {file};
        layout.sources.append(entry);
    }
}

// The folder itself is stamped and deduplicated before anything else, so a linked loop stops at
// its second visit. It is watched even when it holds no .ics file. QDir::System lets links and
// special files through, and firstSight drops those stat cannot follow. A source, and the stamps
// of its displayname and color files, are added only when at least one event file is new. Children
// are searched while depth is below `deepest`.
void scanVdir(const QString& folder, int depth, int deepest, LocalCalendarLayout& layout,
              Seen& seen) {
    const auto stamp = LocalCalendarLayout::stampOf(folder);
    if (!stamp || !QFileInfo(folder).isDir() ||
        seen.folders.contains({stamp->device, stamp->inode}))
        return;
    seen.folders.insert({stamp->device, stamp->inode});
    layout.folders.append(folder);
    QStringList files;
    // Files by their links too (a link to something that is not a regular
    // file is listed, and left unread by the reader).
    for (const QString& file : sortedEntries(folder, QDir::Files | QDir::System | QDir::Readable,
                                             {QStringLiteral("*.ics")})) {
        if (firstSight(layout, file, seen))
            files.append(file);
    }
    if (!files.isEmpty()) {
        LocalCalendarLayout::Source entry;
        entry.folder = folder;
        const QString displayName = QDir(folder).filePath(QStringLiteral("displayname"));
        const QString color = QDir(folder).filePath(QStringLiteral("color"));
        addStamp(layout, displayName);
        addStamp(layout, color);
        entry.calendar.title = readSmallFile(displayName).value_or(QString());
        if (entry.calendar.title.isEmpty())
            entry.calendar.title = QFileInfo(folder).fileName();
        if (const auto text = readSmallFile(color))
            entry.calendar.color = LocalCalendarLayout::parseColor(*text);
        entry.files = files;
        layout.sources.append(entry);
    }
    if (depth >= deepest)
        return;
    for (const QString& child : sortedEntries(folder, QDir::Dirs))
        scanVdir(child, depth + 1, deepest, layout, seen);
}

} // namespace

// Follows links, so the identity and times are those of the target. The times are whole
// nanoseconds: 2 s and 5 ns give 2000000005.
std::optional<LocalCalendarLayout::Stamp> LocalCalendarLayout::stampOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    Stamp stamp;
    stamp.device = static_cast<quint64>(info.st_dev);
    stamp.inode = static_cast<quint64>(info.st_ino);
    stamp.size = static_cast<qint64>(info.st_size);
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changedNs = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    stamp.regular = S_ISREG(info.st_mode);
    return stamp;
}

// Returns none on success, with `file` then owning the descriptor; on each failure the descriptor
// is closed first. The stat check refuses a special file before open, and fstat checks what was
// actually opened.
std::optional<QString> LocalCalendarLayout::openRegularFile(QFile& file, const QString& path) {
    const auto stamp = stampOf(path);
    if (!stamp)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!stamp->regular)
        return QStringLiteral("not a regular file");
    // Should the file have been swapped for a FIFO since, opening does not
    // wait for a writer, and the check below refuses it.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return QStringLiteral("not a regular file");
    }
    // Reading a regular file never waits; blocking mode changes nothing else.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    return std::nullopt;
}

// Eight hex digits after '#' are read as red, green, blue, then alpha, so "#ff000080" is red at
// alpha 128. Any other text, "#rrggbb" and names included, goes to QColor::fromString, and what it
// cannot read gives none.
std::optional<QColor> LocalCalendarLayout::parseColor(const QString& text) {
    const QString value = text.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    if (value.size() == 9 && value.startsWith(u'#')) {
        bool ok = false;
        const uint rgba = value.mid(1).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        return QColor(int((rgba >> 24) & 0xff), int((rgba >> 16) & 0xff), int((rgba >> 8) & 0xff),
                      int(rgba & 0xff));
    }
    const QColor color = QColor::fromString(value);
    if (!color.isValid())
        return std::nullopt;
    return color;
}

// The passes run in a fixed order: Evolution first, then the vdir root, then khal's folders with
// depth 0 (the folder only), then vdirsyncer's with depth 1 (the folder and its children). Because
// Seen is shared, a file or folder reached by an earlier pass is not listed again by a later one.
// Afterwards each root that is not an existing folder is replaced in `folders` by its nearest
// existing parent, added once.
LocalCalendarLayout LocalCalendarLayout::scan(const Roots& roots) {
    LocalCalendarLayout layout;
    Seen seen;
    scanEvolution(roots, layout, seen);
    // The usual home, then khal's calendars (each folder is one), then
    // vdirsyncer's (each folder in it is one, or itself).
    QList<std::pair<QString, int>> vdirs{{roots.vdirs, kVdirDepth}};
    for (const QString& folder : configuredFolders(roots.khalConfigs, khalFolders, layout))
        vdirs.append({folder, 0});
    for (const QString& folder :
         configuredFolders(roots.vdirsyncerConfigs, vdirsyncerFolders, layout))
        vdirs.append({folder, 1});
    for (const auto& [folder, deepest] : std::as_const(vdirs)) {
        if (!folder.isEmpty())
            scanVdir(folder, 0, deepest, layout, seen);
    }
    QStringList watched{roots.evolutionCalendars, roots.evolutionSources};
    for (const auto& [folder, deepest] : std::as_const(vdirs))
        watched.append(folder);
    for (const QString& root : std::as_const(watched)) {
        if (root.isEmpty() || QFileInfo(root).isDir())
            continue;
        const QString parent = nearestExisting(root);
        if (!parent.isEmpty() && !layout.folders.contains(parent))
            layout.folders.append(parent);
    }
    return layout;
}
