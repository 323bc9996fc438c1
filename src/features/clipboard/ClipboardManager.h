#pragma once

#include "models/ClipboardItem.h"
#include "platform/Pasteboard.h"
#include "protocols/FeatureModule.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class UserDefaults;

// The clipboard history: remembers the plain texts that pass through the
// clipboard while the program runs, newest first, in memory only. While
// started and switched on, it looks at the clipboard's change count whenever
// the clipboard announces a change (nothing polls) and asks for the text only
// when the count has moved; the text arrives later, so an owner that is slow
// to answer never holds up the GUI.
// Its memory is bounded: a text over maxItemBytes is skipped, and the oldest
// entries go once the texts together exceed maxTotalLength.
class ClipboardManager final : public QObject, public FeatureModule {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(QList<ClipboardItem> items READ items NOTIFY itemsChanged)

public:
    // Entries kept when "clipboardMaxItems" is absent or not above zero;
    // other values are rounded and clamped into [minMaxItems, maxMaxItems].
    static constexpr int defaultMaxItems = 48;
    static constexpr int minMaxItems = 10;
    static constexpr int maxMaxItems = 100;
    // Largest text taken, in bytes as the clipboard's owner offers it: far
    // beyond what the panel previews, and still quick to search.
    static constexpr qint64 maxItemBytes = 1 << 20;
    // Largest sum of the kept texts, in UTF-16 code units (8 MiB).
    static constexpr qint64 maxTotalLength = 4 << 20;
    // Hours an entry is kept, within [minMaxAgeHours, maxMaxAgeHours]:
    // absent, zero, negative or not finite means defaultMaxAgeHours, any
    // other value outside gives the nearer bound.
    static constexpr double defaultMaxAgeHours = 24;
    static constexpr double minMaxAgeHours = 1;
    static constexpr double maxMaxAgeHours = 72;
    static inline const QString maxAgeHoursKey = QStringLiteral("clipboardMaxAgeHours");
    static inline const QString maxItemsKey = QStringLiteral("clipboardMaxItems");
    static inline const QString unknownAppName = QStringLiteral("Unknown");

    using Clock = std::function<QDateTime()>;

    // Without a clock, captures are stamped with the current time.
    ClipboardManager(UserDefaults* defaults, Pasteboard* pasteboard, Clock clock = {},
                     QObject* parent = nullptr);
    ~ClipboardManager() override;

    QString featureID() const override { return QStringLiteral("clipboard"); }
    QString featureName() const override { return QStringLiteral("Clipboard"); }
    QString iconName() const override { return QStringLiteral("doc.on.clipboard"); }

    bool isEnabled() const override { return m_isEnabled; }
    // Switching off also stops following the clipboard.
    void setIsEnabled(bool enabled) override;

    // Newest first, at most maxItems() entries.
    const QList<ClipboardItem>& items() const { return m_items; }
    // The "clipboardMaxItems" setting as it stands now.
    int maxItems() const;
    // The clipboard's change count last seen.
    qint64 lastChangeCount() const { return m_lastChangeCount; }
    // Whether the clipboard's changes are followed.
    bool isListening() const { return m_listening; }

    // When switched on: takes the current change count as seen (so nothing
    // already on the clipboard is captured) and follows the changes from now.
    void start() override;
    // Stops following the changes; the history stays.
    void stop() override;

    // Puts the item's text on the clipboard, without capturing that write,
    // and moves the item (when listed) to the front, its time unchanged.
    void copyToClipboard(const ClipboardItem& item);
    // Removes every item with the item's id.
    void removeItem(const ClipboardItem& item);

public Q_SLOTS:
    // Asks for the clipboard's text when the count has moved (at each change
    // the clipboard announces);
    // the text is captured when it arrives, unless it is blank, too large or
    // the newest item's.
    void checkForChanges();
    // Drops the items older than the "clipboardMaxAgeHours" setting.
    void pruneExpiredItems();

Q_SIGNALS:
    void isEnabledChanged(bool isEnabled);
    void itemsChanged(const QList<ClipboardItem>& items);

private:
    void capture(quint64 request, const Pasteboard::TextRead& result);
    bool removeExpired();
    void publishItems();

    UserDefaults* m_defaults;
    Pasteboard* m_pasteboard;
    Clock m_clock;
    bool m_isEnabled = true;
    QList<ClipboardItem> m_items;
    bool m_listening = false;
    qint64 m_lastChangeCount = 0;
    // The text request whose answer is awaited; 0 for none.
    quint64 m_pendingRead = 0;
};
