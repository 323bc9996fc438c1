#pragma once

#include "models/GeocodingResponse.h"
#include "models/SavedLocation.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>

class WebServices;

namespace BoundedFetch {
struct Reply;
}

// The city search of the weather settings: asks the Open-Meteo geocoding
// service for up to five places matching a text and turns the matches into
// cities, each with a new identifier and its display name ("Springfield,
// Illinois, United States"); a reply with more gives its first five. A failed request or an
// undecodable reply gives no matches. A new search empties the matches at once; a reply that
// arrives after a newer search was started is dropped.
//
// The text is trimmed of spaces and tabs and percent-encoded as a query value:
// letters, digits and "-._~!$'()*,;:@/?" stay, everything else ("&", "=",
// "+", "#" among them) is escaped, so the text cannot add to the request.
class CitySearch final : public QObject {
    Q_OBJECT
public:
    using IDSource = std::function<QUuid()>;

    // Matches asked for, and the most taken from a reply whatever it holds.
    static constexpr int maxResults = 5;

    // Without an identifier source, random identifiers.
    explicit CitySearch(WebServices* services, IDSource makeID = {}, QObject* parent = nullptr);

    // Starts a search and returns at once; false (and nothing changes) when
    // the text is empty once trimmed.
    bool search(const QString& text);
    bool isSearching() const { return m_isSearching; }
    const QList<SavedLocation>& results() const { return m_results; }
    void clearResults();

    // The request after the service's address for a trimmed text.
    static QString pathAndQuery(const QString& trimmedText);

Q_SIGNALS:
    void resultsChanged();
    void isSearchingChanged(bool searching);

private:
    void replyArrived(quint64 generation, const BoundedFetch::Reply& reply);
    void setResults(const QList<SavedLocation>& results);
    void setIsSearching(bool searching);

    WebServices* m_services;
    IDSource m_makeID;
    QList<SavedLocation> m_results;
    bool m_isSearching = false;
    quint64 m_generation = 0;
};
