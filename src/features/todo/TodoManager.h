#pragma once

#include "models/TodoItem.h"
#include "protocols/FeatureModule.h"
#include "support/Log.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>

class StoreWriter;
class UserDefaults;

// The user's tasks in the order they were added, each with a done mark, kept
// in "todo_items.json" in the application folder. The list is read once at
// creation and the whole file is rewritten after every change. The switch
// gates nothing, and there is no start or stop work.
//
// A to-do file that exists but cannot be read is moved aside when it is
// found, so the first change does not overwrite the tasks it holds.
class TodoManager final : public QObject, public FeatureModule {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(QList<TodoItem> items READ items NOTIFY itemsChanged)

public:
    using IDSource = std::function<QUuid()>;
    using Clock = std::function<QDateTime()>;

    static inline const QString fileName = QStringLiteral("todo_items.json");
    static inline const QString swipeActionsEnabledKey = QStringLiteral("todoSwipeActionsEnabled");

    // The file in the application folder, random identifiers, the system clock.
    explicit TodoManager(QObject* parent = nullptr);
    // The same, with the settings that swipeActionsEnabled() reads.
    explicit TodoManager(UserDefaults* defaults, QObject* parent = nullptr);
    // A file of the caller's choice; `makeID` and `now` give each new task its
    // identifier and creation time (empty functions take the defaults).
    TodoManager(const QString& storagePath, IDSource makeID, Clock now, QObject* parent = nullptr);

    QString featureID() const override { return QStringLiteral("todo"); }
    QString featureName() const override { return QStringLiteral("Todo"); }
    QString iconName() const override { return QStringLiteral("checklist"); }
    bool isEnabled() const override { return m_isEnabled; }
    void setIsEnabled(bool enabled) override;
    // To-dos have no timer or observer: nothing to start or stop.
    void start() override {}
    void stop() override {}

    // Whether the to-do list offers its swipe actions (a swipe to the right
    // marks a task done or open, one to the left deletes it). Read from
    // "todoSwipeActionsEnabled" at every call, so the list asks when a swipe
    // begins: a stored Boolean, else true (also without settings).
    bool swipeActionsEnabled() const;

    // Oldest first; new tasks are appended.
    const QList<TodoItem>& items() const { return m_items; }
    QString storagePath() const { return m_storagePath; }
    // Writes the file; its failure() says why the latest change is not on the
    // disk yet (it is tried again until it is).
    StoreWriter* storeWriter() const { return m_writer; }

    // Trims spaces and tabs at both ends; a title with nothing left adds
    // nothing. Otherwise an open task is appended and the list is stored.
    void addItem(const QString& title);
    // Flips the mark of the first task with the item's id (its other fields
    // may be stale) and stores the list; an unknown id changes and stores nothing.
    void toggleItem(const TodoItem& item);
    // Drops every task with the item's id and stores the list (also when none matched).
    void removeItem(const TodoItem& item);
    // Drops the done tasks, keeping the order of the others, and stores the list.
    void clearCompleted();

Q_SIGNALS:
    void isEnabledChanged(bool enabled);
    void itemsChanged();

private:
    void loadItems();
    void saveItems();

    const Log m_log{QStringLiteral("TodoManager")};
    UserDefaults* m_defaults = nullptr;
    const QString m_storagePath;
    StoreWriter* m_writer;
    const IDSource m_makeID;
    const Clock m_now;
    bool m_isEnabled = true;
    QList<TodoItem> m_items;
};
