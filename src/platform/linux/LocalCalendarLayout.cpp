#include "platform/linux/LocalCalendarLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Title and colour files are a line or two; anything longer is not one.
constexpr qint64 kSmallFileLimit = 4096;
constexpr int kVdirDepth = 3;

std::optional<QString> readSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.read(kSmallFileLimit + 1);
    if (data.size() > kSmallFileLimit)
        return std::nullopt;
    return QString::fromUtf8(data).trimmed();
}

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

// The values of a key file, as "Group/Key".
QMap<QString, QString> readKeyFile(const QString& path) {
    QMap<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    QString group;
    // Source descriptions are small; a line cap keeps a stray huge file cheap.
    for (int lines = 0; !file.atEnd() && lines < 1000; ++lines) {
        const QString line = QString::fromUtf8(file.readLine(kSmallFileLimit)).trimmed();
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

void addStamp(LocalCalendarLayout& layout, const QString& path) {
    if (const auto stamp = LocalCalendarLayout::stampOf(path))
        layout.stamps.insert(path, *stamp);
}

void scanEvolution(const LocalCalendarLayout::Roots& roots, LocalCalendarLayout& layout) {
    if (!QFileInfo(roots.evolutionCalendars).isDir())
        return;
    layout.folders.append(roots.evolutionCalendars);
    if (QFileInfo(roots.evolutionSources).isDir())
        layout.folders.append(roots.evolutionSources);
    for (const QString& folder : sortedEntries(roots.evolutionCalendars, QDir::Dirs)) {
        layout.folders.append(folder);
        const QString file = QDir(folder).filePath(QStringLiteral("calendar.ics"));
        if (!QFileInfo(file).isFile())
            continue;
        const QString name = QFileInfo(folder).fileName();
        const QString source =
            name == QLatin1String("system") ? QStringLiteral("system-calendar") : name;
        const QString description =
            QDir(roots.evolutionSources).filePath(source + QStringLiteral(".source"));
        const QMap<QString, QString> keys = readKeyFile(description);
        addStamp(layout, description);
        addStamp(layout, file);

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

void scanVdir(const QString& folder, int depth, LocalCalendarLayout& layout) {
    layout.folders.append(folder);
    const QStringList files =
        sortedEntries(folder, QDir::Files | QDir::Readable, {QStringLiteral("*.ics")});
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
        for (const QString& file : files)
            addStamp(layout, file);
        entry.files = files;
        layout.sources.append(entry);
    }
    if (depth >= kVdirDepth)
        return;
    for (const QString& child : sortedEntries(folder, QDir::Dirs))
        scanVdir(child, depth + 1, layout);
}

} // namespace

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
    return stamp;
}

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

LocalCalendarLayout LocalCalendarLayout::scan(const Roots& roots) {
    LocalCalendarLayout layout;
    scanEvolution(roots, layout);
    if (QFileInfo(roots.vdirs).isDir())
        scanVdir(roots.vdirs, 0, layout);
    for (const QString& root : {roots.evolutionCalendars, roots.evolutionSources, roots.vdirs}) {
        if (QFileInfo(root).isDir())
            continue;
        const QString parent = nearestExisting(root);
        if (!parent.isEmpty() && !layout.folders.contains(parent))
            layout.folders.append(parent);
    }
    return layout;
}
