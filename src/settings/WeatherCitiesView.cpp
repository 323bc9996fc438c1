#include "settings/WeatherCitiesView.h"

#include "features/weather/CitySearch.h"
#include "features/weather/WeatherManager.h"
#include "settings/BusyButton.h"
#include "settings/SettingsStyle.h"
#include "support/BoundedText.h"
#include "support/Symbols.h"
#include "support/TextTrim.h"
#include "ui/ElidedLabel.h"
#include "ui/KeyboardFocus.h"
#include "ui/SymbolButton.h"
#include "ui/TabChain.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSubheadlinePixels = 11;
constexpr int kResultSymbol = 12;

// A match of the search: "plus.circle" in the accent colour beside the
// place's name, drawn flat; the name is never read as markup or a shortcut.
class ResultButton final : public QAbstractButton {
public:
    ResultButton(const QString& name, QWidget* parent) : QAbstractButton(parent), m_name(name) {
        setObjectName(QStringLiteral("citySearchResult"));
        setAccessibleName(QStringLiteral("Add ") + name);
        setToolTip(name);
        setCursor(Qt::PointingHandCursor);
        setFont(SettingsStyle::font(this, kSubheadlinePixels));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QString name() const { return m_name; }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return {kResultSymbol + 6 + static_cast<int>(metrics.horizontalAdvance(m_name)) + 2,
                std::max(kResultSymbol, static_cast<int>(metrics.height())) + 6};
    }
    QSize minimumSizeHint() const override { return {kResultSymbol + 20, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const double top = (height() - kResultSymbol) / 2.0;
        Symbols::paint(painter, QRectF(0, top, kResultSymbol, kResultSymbol),
                       QStringLiteral("plus.circle"), SettingsStyle::accentColor(palette()));
        const QRectF text(kResultSymbol + 6, 0, width() - kResultSymbol - 6, height());
        const QFontMetricsF metrics(font());
        painter.setPen(SettingsStyle::primaryColor(palette()));
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(m_name, Qt::ElideRight, text.width()));
        if (hasFocus()) {
            painter.setPen(QPen(SettingsStyle::accentColor(palette()), 1, Qt::DotLine));
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }

private:
    QString m_name;
};

QList<QWidget*> widgetsIn(const QVBoxLayout* layout) {
    QList<QWidget*> widgets;
    for (int i = 0; i < layout->count(); ++i)
        widgets.append(layout->itemAt(i)->widget());
    return widgets;
}

// Takes the rows out of the layout and deletes them later: one of them may
// be sending the signal that led here. Whoever holds the keyboard in them
// has been handed it elsewhere first.
void dropRows(QVBoxLayout* layout, const QList<QWidget*>& rows) {
    for (QWidget* row : rows) {
        layout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
}

// Room round the remove buttons for the keyboard's ring.
constexpr int kRingRoom = static_cast<int>(KeyboardFocus::ringGap + KeyboardFocus::ringWidth + 0.5);

} // namespace

WeatherCitiesView::WeatherCitiesView(WeatherManager* manager, WebServices* services,
                                     QWidget* parent)
    : QWidget(parent), m_manager(manager), m_search(new CitySearch(services, {}, this)) {
    setObjectName(QStringLiteral("weatherCities"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    // Tab reaches the remove buttons, each ringed while it has the keyboard.
    m_savedList = new QWidget(this);
    m_savedList->setObjectName(QStringLiteral("savedCities"));
    m_savedRows = new QVBoxLayout(m_savedList);
    m_savedRows->setContentsMargins(0, kRingRoom, kRingRoom, kRingRoom);
    m_savedRows->setSpacing(2);
    KeyboardFocus::install(m_savedList);
    column->addWidget(m_savedList);

    auto* searchRow = new QHBoxLayout;
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("citySearchField"));
    m_field->setPlaceholderText(QStringLiteral("Add city..."));
    m_field->setAccessibleName(QStringLiteral("City"));
    m_field->setClearButtonEnabled(false);
    searchRow->addWidget(m_field, 1);
    // Not disabled while it searches, which would send the keyboard on to
    // the next control: busy, it keeps it and takes no press.
    m_searchButton = new BusyButton(QStringLiteral("Search"), this);
    m_searchButton->setObjectName(QStringLiteral("citySearchButton"));
    m_searchButton->setAutoDefault(false);
    searchRow->addWidget(m_searchButton);
    column->addLayout(searchRow);

    m_resultList = new QWidget(this);
    m_resultList->setObjectName(QStringLiteral("citySearchResults"));
    m_resultRows = new QVBoxLayout(m_resultList);
    m_resultRows->setContentsMargins(0, 0, 0, 0);
    m_resultRows->setSpacing(0);
    m_resultList->hide();
    column->addWidget(m_resultList);

    connect(m_field, &QLineEdit::returnPressed, this, &WeatherCitiesView::searchLocation);
    connect(m_searchButton, &QPushButton::clicked, this, &WeatherCitiesView::searchLocation);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Matches for a text no longer in the field are not wanted.
        if (m_search->isSearching() && TextTrim::spacesAndTabs(text) != m_search->searchedText())
            m_search->cancel();
        updateSearchButton();
    });
    connect(m_search, &CitySearch::isSearchingChanged, this, [this](bool searching) {
        updateSearchButton();
        if (!searching)
            fitResults();
    });
    connect(m_search, &CitySearch::resultsChanged, this, &WeatherCitiesView::rebuildResults);
    connect(m_manager, &WeatherManager::savedLocationsChanged, this,
            &WeatherCitiesView::rebuildSavedRows);

    rebuildSavedRows();
    updateSearchButton();
}

void WeatherCitiesView::searchLocation() {
    m_search->search(m_field->text());
}

void WeatherCitiesView::updateSearchButton() {
    m_searchButton->setEnabled(!TextTrim::spacesAndTabs(m_field->text()).isEmpty());
    m_searchButton->setBusy(m_search->isSearching());
}

void WeatherCitiesView::rebuildSavedRows() {
    const QList<QWidget*> old = savedRows();
    for (QWidget* row : old)
        m_savedRows->removeWidget(row);
    const QList<SavedLocation>& cities = m_manager->savedLocations();
    for (qsizetype i = 0; i < cities.size(); ++i) {
        auto* row = new QWidget(m_savedList);
        row->setObjectName(QStringLiteral("savedCity"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* name = new ElidedLabel(row);
        name->setObjectName(QStringLiteral("cityName"));
        name->setFont(SettingsStyle::font(row, kSubheadlinePixels));
        name->setColor(SettingsStyle::primaryColor(palette()));
        name->setMaxLines(1);
        name->setText(BoundedText::head(cities.at(i).name, BoundedText::lineCharacters));
        name->setAccessibleName(cities.at(i).name);
        line->addWidget(name, 1);
        auto* remove = new SymbolButton(QStringLiteral("trash"), 10, SettingsStyle::red, row);
        remove->setObjectName(QStringLiteral("removeCityButton"));
        remove->setAccessibleName(QStringLiteral("Remove ") + cities.at(i).name);
        remove->setToolTip(QStringLiteral("Remove"));
        remove->setFixedSize(18, 18);
        remove->setCursor(Qt::PointingHandCursor);
        // The row knows its place in the list as it was when the row was made;
        // the rows are made anew at every change of the list.
        connect(remove, &QAbstractButton::clicked, m_manager,
                [manager = m_manager, i] { manager->removeLocation(i); });
        line->addWidget(remove);
        m_savedRows->addWidget(row);
        row->show(); // at once: it may take the keyboard below
    }
    const QList<QWidget*> rows = savedRows();
    // Tab meets the remove buttons in the order shown, before the search row.
    TabChain::placeAt(m_savedList, TabChain::stopsIn(rows));
    // A city removed from the keyboard hands it to the city that takes its
    // place, or to the search field after the last one.
    for (qsizetype i = 0; i < old.size(); ++i) {
        QWidget* next = i < rows.size()
                            ? rows.at(i)->findChild<QWidget*>(QStringLiteral("removeCityButton"))
                            : m_field;
        KeyboardFocus::handOver(old.at(i), next);
    }
    m_savedList->setVisible(!rows.isEmpty());
    dropRows(m_savedRows, old);
}

void WeatherCitiesView::rebuildResults() {
    const QList<QWidget*> old = resultRows();
    // A new search clears the matches as it starts, but their room stays,
    // empty, until it ends: the page does not shrink at the click, and what
    // stood below them ("Search" when the page is scrolled to its end) stays
    // under the pointer. The new matches or the search's end give it up.
    int keptHeight = 0;
    if (m_search->isSearching() && m_search->results().isEmpty() && !m_resultList->isHidden())
        keptHeight = std::max(m_resultList->minimumHeight(), m_resultList->sizeHint().height());
    // Whoever adds a city from the keyboard goes on typing in the field.
    KeyboardFocus::handOver(m_resultList, m_field);
    dropRows(m_resultRows, old);
    for (const SavedLocation& city : m_search->results()) {
        auto* button = new ResultButton(city.name, m_resultList);
        connect(button, &QAbstractButton::clicked, this, [this, city] {
            m_manager->appendSavedLocation(city);
            m_search->clearResults();
            m_field->clear();
        });
        m_resultRows->addWidget(button);
        button->show();
    }
    const QList<QWidget*> rows = resultRows();
    // Right after the "Search" button.
    TabChain::placeAt(m_resultList, TabChain::stopsIn(rows));
    m_resultList->setMinimumHeight(keptHeight);
    m_resultList->setVisible(!rows.isEmpty() || keptHeight > 0);
}

void WeatherCitiesView::fitResults() {
    m_resultList->setMinimumHeight(0);
    m_resultList->setVisible(!resultRows().isEmpty());
}

QList<QWidget*> WeatherCitiesView::savedRows() const {
    return widgetsIn(m_savedRows);
}

QList<QWidget*> WeatherCitiesView::resultRows() const {
    return widgetsIn(m_resultRows);
}
