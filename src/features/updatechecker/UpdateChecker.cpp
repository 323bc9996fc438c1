/*
 * Runs the fetch-and-compare cycle. start() arms a one-shot first check and a daily repeating
 * timer, and both call check(). check() builds the manifest address, asks BoundedFetch for it and
 * passes the reply to handleReply(). That validates the reply, decodes the manifest and its
 * version, and either publishes the newer version with notes and a resolved download link or
 * clears them. finish() then records the outcome and lowers isChecking. Free helpers in the
 * anonymous namespace parse versions, compare origins and escape site text for the log.
 */
#include "features/updatechecker/UpdateChecker.h"

#include "support/BuildConfig.h"
#include "support/JsonCodec.h"
#include "support/Log.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string_view>

// Checked at compile time, so the built-in site never needs the loopback exception that
// manifestURL makes for http.
static_assert(std::string_view(TARVELO_UPDATE_SITE).starts_with("https://"),
              "The update site must be served over https");

namespace {

const Log& log() {
    // A function-local static, created at first use and shared by every checker.
    static const Log instance(QStringLiteral("UpdateChecker"));
    return instance;
}

const QString kManifestPath = QStringLiteral("/tarvelo.json");

struct VersionManifest {
    QString version;
    QString build;
    QString url;
    QString notes;
};

// All four members are required strings; other members are ignored.
std::optional<VersionManifest> decodeManifest(const QByteArray& body, QString& error) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = QStringLiteral("The manifest is not valid JSON (%1 at offset %2)")
                    .arg(parseError.errorString())
                    .arg(parseError.offset);
        return std::nullopt;
    }
    if (!document.isObject()) {
        error = QStringLiteral("The manifest is not a JSON object");
        return std::nullopt;
    }
    JsonCodec::ObjectReader reader(document.object());
    VersionManifest manifest;
    manifest.version = reader.string("version");
    manifest.build = reader.string("build");
    manifest.url = reader.string("url");
    manifest.notes = reader.string("notes");
    // ok() is tested once after all four reads. Only on failure are the members read again, one by
    // one, to name the reason.
    if (reader.ok())
        return manifest;
    // Reports the first bad key in this order: a manifest lacking "build" and holding a numeric
    // "url" names "build".
    for (const char* key : {"version", "build", "url", "notes"}) {
        const QJsonValue value = reader.raw(key);
        if (value.isUndefined()) {
            error = QStringLiteral("The manifest has no \"%1\" member").arg(QLatin1String(key));
            return std::nullopt;
        }
        if (!value.isString()) {
            error = QStringLiteral("The manifest member \"%1\" is not a string")
                        .arg(QLatin1String(key));
            return std::nullopt;
        }
    }
    // Reached only when all four members are present strings and the reader still failed.
    error = QStringLiteral("The manifest could not be read");
    return std::nullopt;
}

// One number of a version: ASCII digits only, no sign, within 64 bits.
std::optional<std::uint64_t> parseVersionPiece(QStringView piece) {
    if (piece.isEmpty())
        return std::nullopt;
    constexpr std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t number = 0;
    for (const QChar c : piece) {
        // Only ASCII 0 to 9 pass; a sign, a space or a digit from another script fails.
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return std::nullopt;
        const std::uint64_t digit = c.unicode() - u'0';
        // Checked before multiplying: number * 10 + digit fits only while number <= (max − digit)
        // / 10. So "18446744073709551615" parses, and one more ("…616") is refused.
        if (number > (limit - digit) / 10)
            return std::nullopt;
        number = number * 10 + digit;
    }
    return number;
}

// A pre-release or build suffix: dot-separated identifiers, none empty, of
// ASCII letters, digits and "-".
bool isVersionSuffix(QStringView suffix) {
    for (const QStringView identifier : suffix.split(u'.')) {
        // An empty suffix splits into one empty identifier, so "1.0-", "1.0+" and "1.0-rc..1" are
        // refused.
        if (identifier.isEmpty())
            return false;
        for (const QChar c : identifier) {
            const char16_t u = c.unicode();
            const bool allowed = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') ||
                                 (u >= u'A' && u <= u'Z') || u == u'-';
            if (!allowed)
                return false;
        }
    }
    return true;
}

// The numbers of a version, which is an optional leading "v" or "V", then
// dot-separated numbers, then optionally a pre-release after "-" and a build
// after "+" ("1.0-rc.7" is 1.0, "2.0+build.5" is 2.0). None for any other
// text: a space, a control character, an empty piece or suffix, a number too
// large.
std::optional<QList<std::uint64_t>> versionNumbers(QStringView version) {
    if (version.startsWith(u'v') || version.startsWith(u'V'))
        version = version.mid(1);
    // The build is cut off first at the first "+", so a "-" inside it ("1.0+build-2") is not taken
    // for a pre-release.
    if (const qsizetype build = version.indexOf(u'+'); build >= 0) {
        if (!isVersionSuffix(version.mid(build + 1)))
            return std::nullopt;
        version = version.left(build);
    }
    // Then the first "-" starts the pre-release: "1.0-rc.7+b.5" leaves "1.0", which gives the
    // numbers [1, 0].
    if (const qsizetype preRelease = version.indexOf(u'-'); preRelease >= 0) {
        if (!isVersionSuffix(version.mid(preRelease + 1)))
            return std::nullopt;
        version = version.left(preRelease);
    }
    QList<std::uint64_t> numbers;
    // Empty text or a doubled dot gives an empty piece and fails, so "v" alone or "1..2" is no
    // version.
    for (const QStringView piece : version.split(u'.')) {
        const auto number = parseVersionPiece(piece);
        if (!number)
            return std::nullopt;
        numbers.append(*number);
    }
    return numbers;
}

// Text from the site as it may stand in one log line: a backslash, and each
// control or line-breaking character written as an escape ("\n", "\x07",
// "\u{2028}").
QString escapedForLog(QStringView text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        // The backslash is doubled first, so a backslash sequence in the site's text cannot pass
        // for an escape written here.
        case u'\\':
            escaped += QStringLiteral("\\\\");
            continue;
        case u'\n':
            escaped += QStringLiteral("\\n");
            continue;
        case u'\r':
            escaped += QStringLiteral("\\r");
            continue;
        case u'\t':
            escaped += QStringLiteral("\\t");
            continue;
        default:
            break;
        }
        const QChar::Category category = c.category();
        if (category != QChar::Other_Control && category != QChar::Separator_Line &&
            category != QChar::Separator_Paragraph) {
            escaped += c;
        } else if (c.unicode() <= 0xff) {
            // Padded to two hex digits up to 0xff and to at least four above that.
            escaped += QStringLiteral("\\x%1").arg(uint(c.unicode()), 2, 16, QLatin1Char('0'));
        } else {
            escaped += QStringLiteral("\\u{%1}").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
        }
    }
    return escaped;
}

// The manifest's version as it is published: without its leading "v" or "V".
// None, with the reason in `error`, when it is not a version: such a text
// tells nothing about being newer.
std::optional<QString> readableVersion(const QString& version, QString& error) {
    if (versionNumbers(version)) {
        // The check passed, so dropping the one leading letter leaves the numbers: "v1.2" is
        // published as "1.2".
        if (version.startsWith(u'v') || version.startsWith(u'V'))
            return version.mid(1);
        return version;
    }
    // Shown shortened: the site decides how long it is.
    constexpr qsizetype shownLength = 64;
    // Cut to 64 characters before escaping, so the logged text can grow past 64 once the escapes
    // are added.
    QString shown = escapedForLog(QStringView(version).left(shownLength));
    if (version.size() > shownLength)
        shown += QStringLiteral("...");
    error = QStringLiteral("The manifest version \"%1\" is not a version number").arg(shown);
    return std::nullopt;
}

int defaultPort(const QString& scheme) {
    if (scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return 443;
    if (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
        return 80;
    // Other schemes give -1, so port() without an explicit port yields -1 for both sides.
    return -1;
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(a.scheme())) == b.port(defaultPort(b.scheme()));
}

bool isLoopbackHost(const QString& host) {
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           QHostAddress(host).isLoopback();
}

// Text that starts with a URI scheme of its own, such as "file:" or "javascript:".
bool namesOwnScheme(const QString& link) {
    // A letter, then letters, digits, "+", "." or "-", then a colon at the very start.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*:"));
    return scheme.match(link).hasMatch();
}

QString withoutTrailingSlashes(QString site) {
    while (site.endsWith(u'/'))
        site.chop(1);
    return site;
}

} // namespace

QString UpdateChecker::currentVersion() {
    return QStringLiteral(TARVELO_VERSION);
}

QString UpdateChecker::defaultUpdateSite() {
    return withoutTrailingSlashes(QStringLiteral(TARVELO_UPDATE_SITE));
}

UpdateChecker::UpdateChecker(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_network(network), m_site(defaultUpdateSite()) {}

// A check still running when the checker goes is abandoned by the fetch:
// nothing reports to a checker that is gone.
UpdateChecker::~UpdateChecker() = default;

void UpdateChecker::setUpdateSite(const QString& site) {
    m_site = withoutTrailingSlashes(site);
}

QNetworkAccessManager* UpdateChecker::network() {
    // Made at the first need and owned as a child of the checker.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    return m_network;
}

QUrl UpdateChecker::manifestURL(const QString& site) {
    // StrictMode refuses malformed text instead of repairing it. A site with a path keeps it, so
    // the manifest sits below that path.
    const QUrl url(site + kManifestPath, QUrl::StrictMode);
    // A query or fragment in the site would swallow the appended manifest path, so such a site is
    // refused.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() || url.hasQuery() ||
        url.hasFragment())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return url;
    if (scheme == QLatin1String("http") && isLoopbackHost(url.host()))
        return url;
    return {};
}

void UpdateChecker::start(int firstCheckDelayMs) {
    // Deleting the old timers stops them, so a repeated call restarts the wait instead of adding a
    // second first check.
    delete m_firstCheck;
    m_firstCheck = nullptr;
    // A zero or negative delay starts a check at once.
    if (firstCheckDelayMs <= 0) {
        check();
    } else {
        m_firstCheck = new QTimer(this);
        m_firstCheck->setSingleShot(true);
        m_firstCheck->setInterval(firstCheckDelayMs);
        connect(m_firstCheck, &QTimer::timeout, this, [this] { check(); });
        m_firstCheck->start();
    }
    delete m_timer;
    m_timer = new QTimer(this);
    // One day, counted from this call, not from when the first check ends.
    m_timer->setInterval(std::chrono::seconds(checkIntervalSeconds));
    connect(m_timer, &QTimer::timeout, this, [this] { check(); });
    m_timer->start();
}

bool UpdateChecker::isFirstCheckPending() const {
    return m_firstCheck && m_firstCheck->isActive();
}

void UpdateChecker::check(std::function<void()> onFinished) {
    setIsChecking(true);
    // Captured now, so a setUpdateSite() during the fetch cannot change the root that relative
    // download links are joined to.
    const QString site = m_site;
    const QUrl address = manifestURL(site);
    if (!address.isValid()) {
        log().error("Invalid manifest URL");
        // The failure is reported through the event loop, so onFinished never runs before check()
        // returns, just as with a real fetch.
        QMetaObject::invokeMethod(
            this, [this, onFinished] { finish(CheckOutcome::failed, onFinished); },
            Qt::QueuedConnection);
        return;
    }

    // The manifest is small: an endless or huge answer is cut at the limit.
    BoundedFetch::Request request;
    request.url = address;
    request.limit = manifestSizeLimit;
    // Always the site's current manifest, never one a cache kept.
    request.headers = {{"Cache-Control", "no-cache"}};
    BoundedFetch::get(network(), request, this,
                      [this, site, onFinished](const BoundedFetch::Reply& reply) {
                          const bool read = handleReply(reply, site);
                          finish(read ? CheckOutcome::completed : CheckOutcome::failed, onFinished);
                      });
}

bool UpdateChecker::handleReply(const BoundedFetch::Reply& reply, const QString& site) {
    // The status is read only once answered() says a reply arrived; otherwise the error text is
    // logged.
    if (!reply.answered()) {
        log().error("Update check failed: %s", reply.error);
        return false;
    }
    // Any status other than 200, 204 included, fails the check and leaves the published values as
    // they were.
    if (*reply.status != 200) {
        log().error("Manifest fetch failed with non-200 status");
        return false;
    }

    QString decodeError;
    const auto manifest = decodeManifest(reply.body, decodeError);
    if (!manifest) {
        log().error("Update check failed: %s", decodeError);
        return false;
    }

    QString versionError;
    const auto version = readableVersion(manifest->version, versionError);
    if (!version) {
        log().error("Update check failed: %s", versionError);
        return false;
    }

    // Compared using the version without its "v"; an equal or older manifest clears every
    // published value.
    if (isNewerVersion(*version, currentVersion())) {
        setLatestVersion(*version);
        setReleaseNotes(manifest->notes);
        // A link that cannot be resolved publishes no address while the update is still reported.
        setDownloadURL(resolveDownloadURL(manifest->url, site));
        setUpdateAvailable(true);
        log().info("Update available: v%s", *version);
    } else {
        setUpdateAvailable(false);
        setLatestVersion(std::nullopt);
        setReleaseNotes(std::nullopt);
        setDownloadURL(std::nullopt);
        log().info("App is up to date (v%s)", currentVersion());
    }
    return true;
}

void UpdateChecker::finish(CheckOutcome outcome, const std::function<void()>& onFinished) {
    // The outcome is set before isChecking drops, so a listener reacting to
    // isCheckingChanged(false) already sees it.
    setLastCheckOutcome(outcome);
    setIsChecking(false);
    if (onFinished)
        onFinished();
}

bool UpdateChecker::isNewerVersion(const QString& candidate, const QString& current) {
    const auto a = versionNumbers(candidate);
    const auto b = versionNumbers(current);
    if (!a || !b)
        return false;
    // Missing trailing numbers count as 0: "1.2" and "1.2.0" are equal, so neither is newer;
    // "1.10" against "1.9" compares 10 with 9 and is newer.
    const qsizetype count = std::max(a->size(), b->size());
    for (qsizetype i = 0; i < count; ++i) {
        const std::uint64_t x = a->value(i, 0);
        const std::uint64_t y = b->value(i, 0);
        if (x != y)
            return x > y;
    }
    // Equal versions are not newer.
    return false;
}

std::optional<QUrl> UpdateChecker::resolveDownloadURL(const QString& link, const QString& site) {
    const QString root = withoutTrailingSlashes(site) + u'/';
    QString text;
    // Any text starting with "http" in any case is taken as written; the origin check below still
    // refuses other hosts.
    if (link.toLower().startsWith(QLatin1String("http")))
        text = link;
    else if (namesOwnScheme(link))
        return std::nullopt;
    else
        text = root + link;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    // Only scheme, host and port are compared; the path of `site` is not.
    if (!sameOrigin(url, QUrl(root)))
        return std::nullopt;
    return url;
}

void UpdateChecker::setUpdateAvailable(bool value) {
    if (m_updateAvailable == value)
        return;
    m_updateAvailable = value;
    Q_EMIT updateAvailableChanged(value);
}

void UpdateChecker::setLatestVersion(const std::optional<QString>& value) {
    if (m_latestVersion == value)
        return;
    m_latestVersion = value;
    Q_EMIT latestVersionChanged(value);
}

void UpdateChecker::setReleaseNotes(const std::optional<QString>& value) {
    if (m_releaseNotes == value)
        return;
    m_releaseNotes = value;
    Q_EMIT releaseNotesChanged(value);
}

void UpdateChecker::setDownloadURL(const std::optional<QUrl>& value) {
    if (m_downloadURL == value)
        return;
    m_downloadURL = value;
    Q_EMIT downloadURLChanged(value);
}

void UpdateChecker::setIsChecking(bool value) {
    if (m_isChecking == value)
        return;
    m_isChecking = value;
    Q_EMIT isCheckingChanged(value);
}

void UpdateChecker::setLastCheckOutcome(CheckOutcome value) {
    if (m_lastCheckOutcome == value)
        return;
    m_lastCheckOutcome = value;
    Q_EMIT lastCheckOutcomeChanged(value);
}
