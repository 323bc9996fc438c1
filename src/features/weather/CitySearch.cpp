/*
 * Builds a geocoding request from the trimmed text, sends it through BoundedFetch and turns a
 * decoded reply into SavedLocation entries. Each search raises a generation counter, and the reply
 * callback carries that counter with it. replyArrived compares the carried value with the current
 * one to drop superseded replies. setResults and setIsSearching emit their signals only when the
 * stored value really changes, so repeated calls stay quiet.
 */
#include "features/weather/CitySearch.h"

#include "support/BoundedFetch.h"
#include "support/TextTrim.h"
#include "support/WebServices.h"

#include <QUrl>

CitySearch::CitySearch(WebServices* services, IDSource makeID, QObject* parent)
    : QObject(parent), m_services(services),
      m_makeID(makeID ? std::move(makeID) : IDSource([] { return QUuid::createUuid(); })) {}

QString CitySearch::pathAndQuery(const QString& trimmedText) {
    // The query characters that cannot start another member or end the query stay.
    const QByteArray encoded =
        QUrl::toPercentEncoding(trimmedText, QByteArrayLiteral("!$'()*,;:@/?"));
    // Example: "New York" encodes to "New%20York" and gives
    // "/v1/search?name=New%20York&count=5&language=en".
    return QStringLiteral("/v1/search?name=") + QString::fromLatin1(encoded) +
           QStringLiteral("&count=%1&language=en").arg(maxResults);
}

bool CitySearch::search(const QString& text) {
    const QString trimmed = TextTrim::spacesAndTabs(text);
    if (trimmed.isEmpty())
        return false;
    // The counter is raised before the request goes out, so the earlier request's callback, still
    // holding the old value, no longer matches.
    const quint64 generation = ++m_generation;
    setIsSearching(true);
    // Matches from the previous search are gone before the request is sent, even if it never
    // answers.
    setResults({});
    const QUrl url = m_services
                         ? m_services->url(WebServices::Service::geocoding, pathAndQuery(trimmed))
                         : QUrl();
    // Without services, or with an address that does not build, the search still counts as started
    // but ends at once with no matches.
    if (!url.isValid()) {
        setIsSearching(false);
        return true;
    }
    BoundedFetch::Request request;
    request.url = url;
    BoundedFetch::get(
        m_services->network(), request, this,
        [this, generation](const BoundedFetch::Reply& reply) { replyArrived(generation, reply); });
    return true;
}

void CitySearch::replyArrived(quint64 generation, const BoundedFetch::Reply& reply) {
    if (generation != m_generation)
        return; // a newer search took over
    QList<SavedLocation> found;
    // Whatever the status, the body decides: an error page decodes to nothing.
    if (reply.answered()) {
        // The decoder is given maxResults and takes at most that many matches from the body.
        if (const std::optional<GeocodingResponse> decoded =
                GeocodingResponse::decode(reply.body, maxResults)) {
            for (const GeocodingResponse::GeocodingResult& result : decoded->results)
                found.append(SavedLocation{m_makeID(), result.displayName(), result.latitude,
                                           result.longitude});
        }
    }
    // Results are stored before searching turns false, so a listener to isSearchingChanged(false)
    // already sees them.
    setResults(found);
    setIsSearching(false);
}

void CitySearch::clearResults() {
    setResults({});
}

void CitySearch::setResults(const QList<SavedLocation>& results) {
    // An unchanged list emits nothing; clearing an already empty list is silent.
    if (results == m_results)
        return;
    m_results = results;
    Q_EMIT resultsChanged();
}

void CitySearch::setIsSearching(bool searching) {
    if (searching == m_isSearching)
        return;
    m_isSearching = searching;
    Q_EMIT isSearchingChanged(searching);
}
