#include "features/clipboard/ClipboardManager.h"

#include "platform/Pasteboard.h"
#include "support/UserDefaults.h"

#include <QTimer>

ClipboardManager::ClipboardManager(UserDefaults* defaults, Pasteboard* pasteboard, Clock clock,
                                   QObject* parent)
    : QObject(parent), m_defaults(defaults), m_pasteboard(pasteboard),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })) {}

ClipboardManager::~ClipboardManager() = default;

void ClipboardManager::setIsEnabled(bool enabled) {
    if (m_isEnabled == enabled)
        return;
    m_isEnabled = enabled;
    if (!enabled)
        stop();
    Q_EMIT isEnabledChanged(enabled);
}

void ClipboardManager::start() {
    if (!m_isEnabled)
        return;
    m_lastChangeCount = m_pasteboard->changeCount();
    stop();
    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(pollIntervalMs);
    connect(m_pollTimer, &QTimer::timeout, this, &ClipboardManager::checkForChanges);
    m_pollTimer->start();
}

void ClipboardManager::stop() {
    if (!m_pollTimer)
        return;
    m_pollTimer->stop();
    // The timer may be the sender of the signal being handled right now.
    m_pollTimer->deleteLater();
    m_pollTimer = nullptr;
}

void ClipboardManager::checkForChanges() {
    const qint64 count = m_pasteboard->changeCount();
    if (count == m_lastChangeCount)
        return;
    m_lastChangeCount = count;

    const std::optional<QString> text = m_pasteboard->string();
    if (!text || text->trimmed().isEmpty())
        return;
    if (!m_items.isEmpty() && m_items.first().content == *text)
        return;

    const Pasteboard::Application app = m_pasteboard->frontmostApplication();
    ClipboardItem item;
    item.id = QUuid::createUuid();
    item.content = *text;
    item.sourceAppBundleID = app.bundleID;
    item.sourceAppName = app.name.isEmpty() ? unknownAppName : app.name;
    item.timestamp = m_clock();
    item.contentType = ClipboardContentTypes::detect(*text);

    m_items.prepend(item);
    if (m_items.size() > maxItems)
        m_items.resize(maxItems);
    removeExpired();
    publishItems();
}

void ClipboardManager::pruneExpiredItems() {
    if (removeExpired())
        publishItems();
}

bool ClipboardManager::removeExpired() {
    const std::optional<double> hours = m_defaults->numberValue(maxAgeHoursKey);
    const double ageHours = hours && *hours > 0 ? *hours : defaultMaxAgeHours;
    // In milliseconds as a double, so that any stored number (however large)
    // gives a sound cut-off.
    const double cutoff = static_cast<double>(m_clock().toMSecsSinceEpoch()) - ageHours * 3600e3;
    const qsizetype removed = m_items.removeIf([cutoff](const ClipboardItem& item) {
        return static_cast<double>(item.timestamp.toMSecsSinceEpoch()) < cutoff;
    });
    return removed > 0;
}

void ClipboardManager::copyToClipboard(const ClipboardItem& item) {
    m_pasteboard->setString(item.content);
    m_lastChangeCount = m_pasteboard->changeCount();

    if (m_items.removeAll(item) == 0)
        return;
    m_items.prepend(item);
    publishItems();
}

void ClipboardManager::removeItem(const ClipboardItem& item) {
    if (m_items.removeAll(item) > 0)
        publishItems();
}

void ClipboardManager::publishItems() {
    Q_EMIT itemsChanged(m_items);
}
