#pragma once

#include "models/NoteItem.h"
#include "protocols/FeatureModule.h"
#include "support/Log.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>

class StoreWriter;

// The user's short plain-text notes, newest first, kept in "note_items.json"
// in the application folder. The list is read once at creation and the whole
// file is rewritten after every change. The switch gates nothing: the list can
// be read and changed while the feature is off, and there is no start or stop
// work.
//
// A notes file that exists but cannot be read is moved aside when it is found,
// so the first change does not overwrite the notes it holds.
class NotesManager final : public QObject, public FeatureModule {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(QList<NoteItem> items READ items NOTIFY itemsChanged)

public:
    using IDSource = std::function<QUuid()>;
    using Clock = std::function<QDateTime()>;

    static inline const QString fileName = QStringLiteral("note_items.json");

    // The file in the application folder, random identifiers, the system clock.
    explicit NotesManager(QObject* parent = nullptr);
    // A file of the caller's choice; `makeID` and `now` give each new note its
    // identifier and creation time (empty functions take the defaults).
    NotesManager(const QString& storagePath, IDSource makeID, Clock now, QObject* parent = nullptr);

    QString featureID() const override { return QStringLiteral("notes"); }
    QString featureName() const override { return QStringLiteral("Notes"); }
    QString iconName() const override { return QStringLiteral("note.text"); }
    bool isEnabled() const override { return m_isEnabled; }
    void setIsEnabled(bool enabled) override;
    // Notes have no timer or observer: nothing to start or stop.
    void start() override {}
    void stop() override {}

    // Newest first.
    const QList<NoteItem>& items() const { return m_items; }
    QString storagePath() const { return m_storagePath; }
    // Writes the file; its failure() says why the latest change is not on the
    // disk yet (it is tried again until it is).
    StoreWriter* storeWriter() const { return m_writer; }

    // Trims spaces and tabs at both ends; a text with nothing left adds
    // nothing. Otherwise the note goes to the top and the list is stored.
    void addItem(const QString& text);
    // Drops every note with the item's id and stores the list (also when none matched).
    void removeItem(const NoteItem& item);
    // Empties the list and stores it.
    void clearAll();

Q_SIGNALS:
    void isEnabledChanged(bool enabled);
    void itemsChanged();

private:
    void loadItems();
    void saveItems();

    const Log m_log{QStringLiteral("NotesManager")};
    const QString m_storagePath;
    StoreWriter* m_writer;
    const IDSource m_makeID;
    const Clock m_now;
    bool m_isEnabled = true;
    QList<NoteItem> m_items;
};
