#pragma once

#include "support/BoundedFetch.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QTimer;

// Finds out whether a newer version of the program is published: fetches the
// manifest "/tarvelo.json" from the update site, compares its version with the
// program's own and publishes the outcome. A version is an optional leading
// "v" (not part of the published version), dot-separated numbers, then
// optionally a pre-release ("-rc.7") or build ("+build.5") that is not
// compared; any other text makes the check a failed one. A failed check keeps
// the outcome of the last check that read a manifest, logs why and says that
// it failed (lastCheckOutcome), so nobody takes it for "up to date". Checks
// may overlap; `isChecking` is a flag, and the check that ends last decides
// the outcome.
//
// The download link is published only when it points at the update site
// itself (same scheme, host and port); the built-in site is https, and a plain
// http site is accepted only on the loopback interface.
class UpdateChecker final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY updateAvailableChanged)
    Q_PROPERTY(std::optional<QString> latestVersion READ latestVersion NOTIFY latestVersionChanged)
    Q_PROPERTY(std::optional<QString> releaseNotes READ releaseNotes NOTIFY releaseNotesChanged)
    Q_PROPERTY(std::optional<QUrl> downloadURL READ downloadURL NOTIFY downloadURLChanged)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY isCheckingChanged)
    Q_PROPERTY(CheckOutcome lastCheckOutcome READ lastCheckOutcome NOTIFY lastCheckOutcomeChanged)

public:
    // How the last check that ended went.
    enum class CheckOutcome {
        none,      // no check has ended yet
        completed, // the manifest was read and compared with this version
        failed,    // no manifest (or no version in it) could be read: the
                   // published values are older
    };
    Q_ENUM(CheckOutcome)

    static constexpr int checkIntervalSeconds = 86400;
    // The most a manifest may hold; a longer answer is cut off there.
    static constexpr qint64 manifestSizeLimit = 1024 * 1024;

    // The version this program is.
    static QString currentVersion();
    // The built-in update site, without a trailing "/".
    static QString defaultUpdateSite();

    // Without a network manager the checker makes its own at the first check.
    explicit UpdateChecker(QNetworkAccessManager* network = nullptr, QObject* parent = nullptr);
    ~UpdateChecker() override;

    // The site that serves "/tarvelo.json" and the relative download links,
    // given as scheme and host (and port), e.g. "https://tarvelo.app".
    QString updateSite() const { return m_site; }
    void setUpdateSite(const QString& site);

    bool updateAvailable() const { return m_updateAvailable; }
    std::optional<QString> latestVersion() const { return m_latestVersion; }
    std::optional<QString> releaseNotes() const { return m_releaseNotes; }
    std::optional<QUrl> downloadURL() const { return m_downloadURL; }
    bool isChecking() const { return m_isChecking; }
    CheckOutcome lastCheckOutcome() const { return m_lastCheckOutcome; }

    // Checks after `firstCheckDelayMs` (now for 0), then every day; a second
    // call starts over and replaces the timers.
    void start(int firstCheckDelayMs = 0);
    bool isFirstCheckPending() const;
    // Starts one check and returns at once. `onFinished` runs when this check
    // has ended, whatever its outcome, with the published values up to date.
    void check(std::function<void()> onFinished = {});

    // Whether the version `candidate` is newer than `current`; never when
    // either is not a version.
    static bool isNewerVersion(const QString& candidate, const QString& current);
    // The download address for the manifest's "url": an absolute http(s) link
    // as it stands, any other text joined to the site root. None when the result
    // is not a valid address or does not point at `site` (same scheme, host, port).
    static std::optional<QUrl> resolveDownloadURL(const QString& link, const QString& site);

Q_SIGNALS:
    void updateAvailableChanged(bool value);
    void latestVersionChanged(const std::optional<QString>& value);
    void releaseNotesChanged(const std::optional<QString>& value);
    void downloadURLChanged(const std::optional<QUrl>& value);
    void isCheckingChanged(bool value);
    void lastCheckOutcomeChanged(UpdateChecker::CheckOutcome value);

private:
    QNetworkAccessManager* network();
    // The manifest address of `site`, or an invalid URL when the site is not acceptable.
    static QUrl manifestURL(const QString& site);
    // Publishes what the reply says; false when it says nothing usable.
    bool handleReply(const BoundedFetch::Reply& reply, const QString& site);
    void finish(CheckOutcome outcome, const std::function<void()>& onFinished);

    void setUpdateAvailable(bool value);
    void setLatestVersion(const std::optional<QString>& value);
    void setReleaseNotes(const std::optional<QString>& value);
    void setDownloadURL(const std::optional<QUrl>& value);
    void setIsChecking(bool value);
    void setLastCheckOutcome(CheckOutcome value);

    QNetworkAccessManager* m_network;
    QString m_site;
    bool m_updateAvailable = false;
    std::optional<QString> m_latestVersion;
    std::optional<QString> m_releaseNotes;
    std::optional<QUrl> m_downloadURL;
    bool m_isChecking = false;
    CheckOutcome m_lastCheckOutcome = CheckOutcome::none;
    QTimer* m_timer = nullptr;
    QTimer* m_firstCheck = nullptr;
};
