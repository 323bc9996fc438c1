#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <optional>

class StoreWriter;

// Typed key-value settings, kept in a JSON file so that booleans, numbers,
// strings and data stay apart. A value stored with another type than the
// reader asks for reads as the reader's default. Every write emits
// changed(key).
//
// A value in the file that this program does not read (an array, an object,
// null, a number out of range, a malformed data value) reads as absent for
// the typed readers and is written back exactly as it stood, like every key
// the program does not know, and so is every value nothing here changed (a
// number keeps the digits it was written with); one such value never costs
// the rest of the file. A file that begins with a byte-order mark reads as
// one without. Only a file whose outer structure is broken (or that cannot
// be read) is moved aside.
//
// The changes of one turn of the event loop are written together,
// atomically, soon after they are made. A write that fails (a full disk) is
// logged once and tried again until it gets there, and once more when the
// program quits. Another writer of the same file (a second run on a home
// shared between machines, a hand edit) is not locked out; its changes are
// taken in: before each write a file changed since it was last read or
// written is read again, every key not changed here since then takes the
// file's value (or goes, when it went from the file), and changed(key) tells
// of each key that changed so. Keys changed here keep their values.
//
// A file changed since it was read that is empty or does not parse is taken
// for a writer at work (an editor or a script writing it in place: truncate,
// then write): it is read again after short pauses, for a few seconds, while
// nothing is written and changes made meanwhile join the write. Once it
// parses it is taken in. Still empty when the wait is over, it counts as no
// file at all: the values here are written whole; still unparseable, it is
// moved aside. sync() (at quit too) waits no longer and decides at once.
class UserDefaults final : public QObject {
    Q_OBJECT
public:
    explicit UserDefaults(const QString& filePath = defaultFilePath(), QObject* parent = nullptr);
    ~UserDefaults() override;

    // $XDG_CONFIG_HOME/tarvelo/settings.json
    static QString defaultFilePath();
    QString filePath() const;

    bool contains(const QString& key) const;
    // The stored value as it is (bool, double, QString or QByteArray); invalid
    // when absent or when the key holds a value this program does not read.
    QVariant object(const QString& key) const;

    std::optional<bool> boolValue(const QString& key) const;
    std::optional<double> numberValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const;

    bool boolForKey(const QString& key, bool fallback = false) const;
    double doubleForKey(const QString& key, double fallback = 0) const;
    // A stored number that is not finite or does not fit an int reads as the fallback.
    int integerForKey(const QString& key, int fallback = 0) const;
    QString stringForKey(const QString& key, const QString& fallback = {}) const;

    void setBool(const QString& key, bool value);
    void setDouble(const QString& key, double value);
    void setInteger(const QString& key, qint64 value);
    void setString(const QString& key, const QString& value);
    void setData(const QString& key, const QByteArray& value);
    void remove(const QString& key);
    // Keeps a stored value that its reader cannot use: moves it, exactly as it
    // stands, to the key "<key>.unreadable-<time>", logs the move and returns
    // the new key (empty when the key held nothing).
    QString moveAside(const QString& key);

    // Writes pending changes to the file now, a writer at work on the file
    // waited for no longer.
    void sync();
    // How long a writer at work on the file is waited for, and the pause
    // between two reads of it (by default 5 s in pauses of 200 ms).
    void setWriterAtWorkWait(int durationMs, int pauseMs);
    // Writes the file; its failure() says why the latest changes are not on
    // the disk yet.
    StoreWriter* writer() const;

Q_SIGNALS:
    void changed(const QString& key);

private:
    void store(const QString& key, const QVariant& value);
    // Writes soon; `key` changed here.
    void writeSoon(const QString& key);
    // Hands the changes to the writer.
    void writeChanges();
    // The file's next content, with another writer's changes taken in; none
    // while a writer at work on the file is waited for.
    std::optional<QByteArray> composeFile();
    // Whether to wait on for a writer at work on the file (see composeFile()).
    bool waitForWriterAtWork();
    void readAgain();
    void stopWaiting();
    void takeIn(const QMap<QString, QVariant>& theirs, const QMap<QString, QByteArray>& theirTexts);

    QMap<QString, QVariant> m_values;
    // The text each value stands in in the file, for the values read from it
    // that nothing here changed since: written back as it stood, so that a
    // number with more digits than a double holds ("1234567890123456789")
    // stays as it was.
    QMap<QString, QByteArray> m_texts;
    StoreWriter* m_writer = nullptr;
    bool m_changed = false;
    // The file as it was last read or written here, and the keys changed here since.
    QByteArray m_diskBytes;
    QSet<QString> m_touched;
    // What the write being tried puts on the disk.
    QByteArray m_written;
    // The wait for a writer at work on the file: the pause before the next
    // read, and how many reads are left before deciding.
    QTimer m_readAgain;
    int m_waitMs = 5000;
    int m_pauseMs = 200;
    bool m_waiting = false;
    int m_readsLeft = 0;
    // Set while nothing may wait (sync(), the end).
    bool m_decideNow = false;
};
