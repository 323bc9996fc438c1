/*
 * Holds every position request until a ModuleLoader has prepared the location module, then hands
 * requests to the module's provider. ask() forwards a request at once, answers with noService()
 * once loading has failed, or records the request and starts loading. loaded() runs on the
 * loader's finished signal: it opens the provider with hooks that re-emit its events as this
 * object's signals, then replays what was recorded. The latest single request and the wish for
 * updates are kept apart, so both can be replayed. Without a provider, the status is m_status,
 * which only noService() changes.
 */
#include "platform/linux/OnDemandLocationProvider.h"

#include "platform/linux/ModuleLoader.h"
#include "support/Log.h"

namespace {
const Log& logger() {
    static const Log log(QStringLiteral("LocationProvider"));
    return log;
}
} // namespace

OnDemandLocationProvider::OnDemandLocationProvider(QObject* parent)
    : OnDemandLocationProvider(
          ModuleLoader::pathBesideExecutable(QString::fromLatin1(LocationModule::fileName)),
          parent) {}

OnDemandLocationProvider::OnDemandLocationProvider(const QString& modulePath, QObject* parent)
    : LocationProvider(parent),
      m_loader(new ModuleLoader(modulePath, LocationModule::prepareEntryPoint,
                                LocationModule::openEntryPoint, LocationModule::interfaceVersion,
                                this)) {
    // loaded() takes no arguments and reads the open function and the error text from the loader
    // itself.
    connect(m_loader, &ModuleLoader::finished, this, &OnDemandLocationProvider::loaded);
}

OnDemandLocationProvider::~OnDemandLocationProvider() {
    // The provider goes before the hooks' target.
    m_provider.reset();
}

void OnDemandLocationProvider::loaded() {
    // When the loader has no open function, m_provider stays null and the no-service branch below
    // handles it.
    if (const auto open =
            reinterpret_cast<LocationModule::OpenFunction>(m_loader->openFunction())) {
        // Each hook re-emits the module's event as this object's own signal, so callers connect
        // only to this wrapper.
        LocationModule::Hooks hooks;
        hooks.authorizationChanged = [this] { Q_EMIT authorizationChanged(); };
        hooks.locationUpdated = [this](double latitude, double longitude) {
            Q_EMIT locationUpdated(latitude, longitude);
        };
        hooks.locationFailed = [this](const QString& description) {
            Q_EMIT locationFailed(description);
        };
        // open() may also return null, which again leaves m_provider empty for the branch below.
        m_provider.reset(open(LocationModule::interfaceVersion, &hooks));
    }
    // Taking the request out with exchange leaves m_request as none on every path, whether or not
    // the provider opened.
    const Request request = std::exchange(m_request, Request::none);
    if (!m_provider) {
        logger().error("No position service: the location module cannot be used (%{public}s)",
                       m_loader->errorString());
        // Failure is announced only when something was asked; a load nobody waits on ends silently
        // and m_status stays as it was.
        if (request != Request::none || m_wantsUpdates)
            noService();
        return;
    }
    // The single request goes first and updates second; for example, authorization asked and then
    // updates started before the load ends are replayed in that order.
    forward(request);
    if (m_wantsUpdates)
        forward(Request::updates);
}

// Sets the status to restricted and reports through the event loop, so a caller of ask() hears
// nothing before its call returns. authorizationChanged follows only the first time the status
// moves to restricted, while locationFailed comes with every request.
void OnDemandLocationProvider::noService() {
    const bool changed = m_status != AuthorizationStatus::restricted;
    m_status = AuthorizationStatus::restricted;
    // Later, like every answer.
    QMetaObject::invokeMethod(
        this,
        [this, changed] {
            Q_EMIT locationFailed(QStringLiteral("There is no position service on this machine."));
            if (changed)
                Q_EMIT authorizationChanged();
        },
        Qt::QueuedConnection);
}

LocationProvider::AuthorizationStatus OnDemandLocationProvider::authorizationStatus() const {
    // Before the provider opens, this stays notDetermined until noService() sets restricted.
    return m_provider ? m_provider->authorizationStatus() : m_status;
}

void OnDemandLocationProvider::requestWhenInUseAuthorization() {
    ask(Request::authorization);
}

void OnDemandLocationProvider::requestLocation() {
    ask(Request::location);
}

void OnDemandLocationProvider::startUpdatingLocation() {
    ask(Request::updates);
}

void OnDemandLocationProvider::ask(Request request) {
    if (m_provider) {
        forward(request);
        return;
    }
    // A failed load is not retried: every later request gets noService() at once.
    if (m_loader->state() == ModuleLoader::State::failed) {
        noService();
        return;
    }
    // Updates are a separate flag, so a later single request does not displace them. Of several
    // single requests only the latest survives; for example, location and then authorization
    // leaves authorization.
    if (request == Request::updates)
        m_wantsUpdates = true;
    else
        m_request = request;
    m_loader->load();
}

// Needs m_provider to be set; none does nothing, which lets loaded() forward an empty pending
// request without a check.
void OnDemandLocationProvider::forward(Request request) {
    switch (request) {
    case Request::none:
        break;
    case Request::authorization:
        m_provider->requestWhenInUseAuthorization();
        break;
    case Request::location:
        m_provider->requestLocation();
        break;
    case Request::updates:
        m_provider->startUpdatingLocation();
        break;
    }
}

void OnDemandLocationProvider::stopUpdatingLocation() {
    // Clearing the flag before loading ends keeps loaded() from starting updates nobody wants any
    // more; a pending single request stays.
    m_wantsUpdates = false;
    if (m_provider)
        m_provider->stopUpdatingLocation();
}
