#pragma once

#include "models/ShelfItem.h"
#include "protocols/FeatureModule.h"
#include "support/Log.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

class FileTypes;
class QTimer;
class StoreWriter;
class UserDefaults;

// The file shelf: keeps copies of dropped files in the folder "FileShelf" of
// the application folder for as many hours as "fileShelfRetentionHours" says
// (a day by default), at most "fileShelfMaxItems" at a time (20 by default),
// and remembers them across runs in ".shelf_metadata.json" inside that
// folder. Both settings are read when they are needed: the life when a copy
// joins the shelf, the cap at every drop and when the list is loaded.
//
// Copies are made on a worker thread, one after the other, and join the shelf
// on the GUI thread in drop order. The shelf only ever deletes or replaces
// what lies directly inside its own folder: names beginning with ".shelf_"
// belong to the shelf itself, a list entry that points anywhere else is
// refused, files from inside the shelf folder and folders that contain it are
// not taken, and a drop never touches the original. Copies are made in the
// staging folder ".shelf_incoming", which must be a real folder directly
// inside the shelf folder: a link or a file in its place is moved aside,
// never followed or emptied.
class FileShelfManager final : public QObject, public FeatureModule, public DropReceiver {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(QList<ShelfItem> items READ items NOTIFY itemsChanged)
    Q_PROPERTY(int pendingCopies READ pendingCopies NOTIFY pendingCopiesChanged)

public:
    static constexpr int defaultMaxItems = 20;
    static constexpr int defaultRetentionHours = 24;
    static inline const QString maxItemsKey = QStringLiteral("fileShelfMaxItems");
    static inline const QString retentionHoursKey = QStringLiteral("fileShelfRetentionHours");
    static constexpr int cleanupIntervalSeconds = 300;
    static inline const QString folderName = QStringLiteral("FileShelf");
    static inline const QString metadataFileName = QStringLiteral(".shelf_metadata.json");
    // Names with this beginning are the shelf's own files (its list, a list
    // moved aside, copies in progress) and never a kept copy.
    static inline const QString reservedPrefix = QStringLiteral(".shelf_");

    // `storageDirectory` empty: the folder "FileShelf" of the application
    // folder. The folder is created and the stored list loaded at once.
    // Without settings the shelf keeps the default cap and life.
    explicit FileShelfManager(FileTypes* fileTypes, const QString& storageDirectory = {},
                              QObject* parent = nullptr);
    FileShelfManager(FileTypes* fileTypes, UserDefaults* defaults,
                     const QString& storageDirectory = {}, QObject* parent = nullptr);
    ~FileShelfManager() override;

    QString featureID() const override { return QStringLiteral("fileShelf"); }
    QString featureName() const override { return QStringLiteral("File Shelf"); }
    QString iconName() const override { return QStringLiteral("tray.fill"); }

    bool isEnabled() const override { return m_isEnabled; }
    void setIsEnabled(bool enabled) override;

    // When switched on: schedules the expiry sweep every 300 s (replacing a
    // sweep already scheduled) and sweeps once at once. Switched off it does
    // nothing; the sweep catches up when the shelf is switched on again.
    void start() override;
    // Ends the sweep; copies still in progress are dropped when they finish.
    void stop() override;

    // How many items the shelf keeps, from "fileShelfMaxItems" now: a whole
    // number from 5 to 50; nothing stored, 0 or less gives 20.
    int maxItems() const;
    // How long a new copy stays, from "fileShelfRetentionHours" now: a whole
    // number of hours from 1 to 72; nothing stored, 0 or less gives 24.
    int retentionHours() const;

    // The kept files, oldest first.
    const QList<ShelfItem>& items() const { return m_items; }
    // Copies started by addFile() that have not yet joined the shelf.
    int pendingCopies() const { return m_pendingCopies; }

    QString storageDirectory() const { return m_storageDirectory; }
    QString metadataPath() const { return m_metadataPath; }
    const QTimer* cleanupTimer() const { return m_cleanupTimer; }

    // Copies a local file or folder onto the shelf under its own name,
    // replacing the copy of that name. Ignored while maxItems() items
    // (counting copies in progress) are kept, and for addresses that are not
    // local files.
    void addFile(const QUrl& url);
    // Deletes the item's copy and takes it off the shelf. An item no longer
    // on the shelf deletes nothing.
    void removeFile(const ShelfItem& item);
    // Deletes the copies whose time is up and takes them off the shelf.
    void cleanupExpired();

    // DropReceiver: the local files of `urls` go to addFile() in order.
    QStringList acceptedDropTypes() const override;
    bool receiveDrop(const QList<QUrl>& urls) override;

    // The current time (tests move it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Whether `path` names a kept copy: directly inside the shelf folder and
    // not one of the shelf's own names.
    bool isKeptCopyPath(const QString& path) const;

Q_SIGNALS:
    void isEnabledChanged(bool value);
    void itemsChanged();
    void pendingCopiesChanged(int value);

private:
    // The desktop's type and icon for the copy at `path`.
    ShelfItem::Kind kindOf(const QString& path) const;
    struct CopyJob {
        quint64 generation = 0;
        QString name;
        QString stagingPath;
    };

    void loadMetadata();
    void saveMetadata();
    void finishCopy(const CopyJob& job, bool ok, const QString& error, qint64 size);
    // Moves a finished copy into place, replacing the copy of the same name.
    void placeCopy(const CopyJob& job, bool ok, const QString& error, qint64 size);
    // Deletes a kept copy (a link itself, never what it points to); false
    // with a reason when the path is not a kept copy or cannot be deleted.
    bool deleteKeptCopy(const QString& path, QString* error = nullptr) const;
    QString shelfCanonicalPath() const;
    QString stagingFolder() const;
    // The staging folder, made when missing; false when it cannot be had.
    bool prepareStagingFolder();
    // Deletes copies left in the staging folder by a run that ended early.
    void clearStagingFolder();
    // Something that is not a real folder has the staging folder's name.
    bool moveStagingAside();
    void setPendingCopies(int value);
    void failCopy(const QString& description) const;

    FileTypes* m_fileTypes;
    UserDefaults* m_defaults = nullptr;
    QString m_storageDirectory;
    QString m_metadataPath;
    StoreWriter* m_metadataWriter = nullptr;
    bool m_isEnabled = true;
    QList<ShelfItem> m_items;
    QTimer* m_cleanupTimer = nullptr;
    int m_pendingCopies = 0;
    quint64 m_generation = 0;
    std::shared_ptr<std::atomic_bool> m_cancelled;
    QThreadPool m_copyPool;
    std::function<QDateTime()> m_clock;
    Log m_log{QStringLiteral("FileShelfManager")};
};
