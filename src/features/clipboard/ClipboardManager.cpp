#include "features/clipboard/ClipboardManager.h"

#include "support/Log.h"
#include "support/SafeNumber.h"
#include "support/UserDefaults.h"

namespace {

const Log& logger() {
    static const Log log(QStringLiteral("Clipboard"));
    return log;
}

// True when the text holds nothing but white space and line breaks; looks
// at the text in place, whatever its size.
bool isBlank(QStringView text) {
    return text.trimmed().isEmpty();
}

} // namespace

ClipboardManager::ClipboardManager(UserDefaults* defaults, Pasteboard* pasteboard, Clock clock,
                                   QObject* parent)
    : QObject(parent), m_defaults(defaults), m_pasteboard(pasteboard),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })) {
    connect(m_pasteboard, &Pasteboard::textRead, this, &ClipboardManager::capture);
    // Later, not within the change: our own write has been taken as seen by
    // then (copyToClipboard), and a burst of changes asks once.
    connect(
        m_pasteboard, &Pasteboard::changed, this,
        [this] {
            if (m_listening)
                checkForChanges();
        },
        Qt::QueuedConnection);
}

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
    // A text still on its way belongs to the clipboard before this start.
    m_pendingRead = 0;
    m_listening = true;
}

int ClipboardManager::maxItems() const {
    const double stored = SafeNumber::setting(m_defaults->numberValue(maxItemsKey), minMaxItems,
                                              maxMaxItems, defaultMaxItems);
    return SafeNumber::roundToInt(stored, defaultMaxItems);
}

void ClipboardManager::stop() {
    // A text still on its way was asked for before the stop.
    m_pendingRead = 0;
    m_listening = false;
}

void ClipboardManager::checkForChanges() {
    const qint64 count = m_pasteboard->changeCount();
    if (count == m_lastChangeCount)
        return;
    m_lastChangeCount = count;
    // Supersedes a request still under way: only the newest state counts.
    m_pendingRead = m_pasteboard->requestText(maxItemBytes);
}

void ClipboardManager::capture(quint64 request, const Pasteboard::TextRead& result) {
    if (request == 0 || request != m_pendingRead)
        return;
    m_pendingRead = 0;

    switch (result.status) {
    case Pasteboard::TextRead::Status::text:
        break;
    case Pasteboard::TextRead::Status::tooLarge:
        logger().info("Skipped a clipboard text of at least %lld bytes: larger than the %lld "
                      "bytes kept",
                      result.size, maxItemBytes);
        return;
    case Pasteboard::TextRead::Status::noText:
    case Pasteboard::TextRead::Status::noAnswer:
        return;
    }
    const QString& text = result.text;
    // A clipboard that could not tell the size beforehand is held to the
    // same limit here (a text never has more characters than bytes).
    if (text.size() > maxItemBytes) {
        logger().info("Skipped a clipboard text of %lld characters: larger than the %lld kept",
                      static_cast<qint64>(text.size()), maxItemBytes);
        return;
    }
    if (isBlank(text))
        return;
    if (!m_items.isEmpty() && m_items.first().content == text)
        return;

    const Pasteboard::Application app = m_pasteboard->frontmostApplication();
    ClipboardItem item;
    item.id = QUuid::createUuid();
    item.content = text;
    item.sourceAppBundleID = app.bundleID;
    item.sourceAppName = app.name.isEmpty() ? unknownAppName : app.name;
    item.timestamp = m_clock();
    item.contentType = ClipboardContentTypes::detect(text);

    m_items.prepend(item);
    const int limit = maxItems();
    if (m_items.size() > limit)
        m_items.resize(limit);
    // The newest entry always stays: it is never larger than the total.
    qint64 total = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        total += m_items.at(i).content.size();
        if (total > maxTotalLength && i > 0) {
            m_items.resize(i);
            break;
        }
    }
    removeExpired();
    publishItems();
}

void ClipboardManager::pruneExpiredItems() {
    if (removeExpired())
        publishItems();
}

bool ClipboardManager::removeExpired() {
    const double ageHours = SafeNumber::setting(m_defaults->numberValue(maxAgeHoursKey),
                                                minMaxAgeHours, maxMaxAgeHours, defaultMaxAgeHours);
    const double cutoff = static_cast<double>(m_clock().toMSecsSinceEpoch()) - ageHours * 3600e3;
    const qsizetype removed = m_items.removeIf([cutoff](const ClipboardItem& item) {
        return static_cast<double>(item.timestamp.toMSecsSinceEpoch()) < cutoff;
    });
    return removed > 0;
}

void ClipboardManager::copyToClipboard(const ClipboardItem& item) {
    m_pasteboard->setString(item.content);
    m_lastChangeCount = m_pasteboard->changeCount();
    // A text still on its way is older than this write.
    m_pendingRead = 0;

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
