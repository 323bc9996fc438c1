#pragma once

#include "settings/BusyButton.h"

#include <QWidget>

class CitySearch;
class QLineEdit;
class QVBoxLayout;
class WeatherManager;
class WebServices;

// The cities of the weather settings: one row per saved city (its name and
// a delete button), the search row ("Add city..." and "Search"), and, after a
// search, one row per match. Return in the field or the button searches; the
// button is disabled while the field holds only spaces, and busy while a
// search runs (it keeps the keyboard and takes no press); changing the text
// gives up the search under way. A new search clears the matches at once but
// keeps their room, empty, until its own come or it ends without any, so
// nothing below them moves under the pointer at the click. A click on a match
// appends it to the saved cities, stores them, and empties the field and the
// matches.
//
// Tab walks the remove buttons (each read as "Remove <city>"), the field,
// "Search" and the matches, in the order shown. A city removed from the
// keyboard hands it to the next city's remove button, or to the field after
// the last; a match added from the keyboard hands it to the field.
//
// Child names: "savedCity" rows (with "cityName" and "removeCityButton"),
// "citySearchField", "citySearchButton", "citySearchResult" buttons.
class WeatherCitiesView final : public QWidget {
    Q_OBJECT
public:
    WeatherCitiesView(WeatherManager* manager, WebServices* services, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_field; }
    QPushButton* searchButton() const { return m_searchButton; }
    CitySearch* search() const { return m_search; }
    QList<QWidget*> savedRows() const;
    QList<QWidget*> resultRows() const;

private:
    void searchLocation();
    void rebuildSavedRows();
    void rebuildResults();
    // The matches' list as high as its rows, shown only with some.
    void fitResults();
    void updateSearchButton();

    WeatherManager* m_manager;
    CitySearch* m_search;
    QWidget* m_savedList;
    QVBoxLayout* m_savedRows;
    QLineEdit* m_field;
    BusyButton* m_searchButton;
    QWidget* m_resultList;
    QVBoxLayout* m_resultRows;
};
