/*
 * Tests for stock quotes and saved ticker entries: the texts a quote shows for its price,
 * direction and change, and the JSON form in which a ticker entry is stored and read back. A quote
 * is made from a price and a previous close. Each data row gives the texts expected, including
 * cases where a zero, tiny or absurd number must show as "--" instead of a value.
 */
#include "harness/TestEnvironment.h"
#include "models/StockTicker.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

class StockRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void quoteTexts_data();
    void quoteTexts();
    void listEntryStoredForm();
    void listEntryReading_data();
    void listEntryReading();
};

// Columns: the two inputs, then the expected price text, arrow, compact percent and full change
// text. In the first row 177.35 - 175.85 = 1.50, and 1.50 / 175.85 is about 0.853%. That shows as
// 0.85% in the full text and, to one place, as 0.9% in the compact one.
void StockRecordsTest::quoteTexts_data() {
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("previousClose");
    QTest::addColumn<QString>("priceText");
    QTest::addColumn<QString>("arrow");
    QTest::addColumn<QString>("compact");
    QTest::addColumn<QString>("full");
    QTest::newRow("rising") << 177.35 << 175.85 << "$177.35"
                            << "▲"
                            << "0.9%"
                            << "+1.50 (0.85%)";
    QTest::newRow("falling") << 174.35 << 175.85 << "$174.35"
                             << "▼"
                             << "0.9%"
                             << "-1.50 (-0.85%)";
    QTest::newRow("unchanged counts as up") << 10.0 << 10.0 << "$10.00"
                                            << "▲"
                                            << "0.0%"
                                            << "+0.00 (0.00%)";
    QTest::newRow("large fall, no minus in the compact text") << 87.7 << 100.0 << "$87.70"
                                                              << "▼"
                                                              << "12.3%"
                                                              << "-12.30 (-12.30%)";
    // No percentage without a base to measure it on.
    QTest::newRow("previous close 0") << 100.0 << 0.0 << "$100.00"
                                      << "▲"
                                      << "--"
                                      << "+100.00 (--)";
    // A previous close of 1e-320 is not zero, yet it is treated like zero: no percentage is shown.
    QTest::newRow("denormal previous close") << 5.0 << 1e-320 << "$5.00"
                                             << "▲"
                                             << "--"
                                             << "+5.00 (--)";
    // A price of -5 against a close just below zero gives a falling arrow, and the price text
    // keeps its minus after the dollar sign.
    QTest::newRow("negative denormal previous close") << -5.0 << -1e-320 << "$-5.00"
                                                      << "▼"
                                                      << "--"
                                                      << "-5.00 (--)";
    // 5 / 1e-307 is about 5e307, and times 100 that exceeds the largest double, so again there is
    // no percentage.
    QTest::newRow("tiny close, percentage beyond a double") << 5.0 << 1e-307 << "$5.00"
                                                            << "▲"
                                                            << "--"
                                                            << "+5.00 (--)";
    // What no market has reads as unknown, not as 300 digits.
    QTest::newRow("a price from a faulty server") << 1e300 << 100.0 << "--"
                                                  << "▲"
                                                  << "--"
                                                  << "-- (--)";
    // A close of 1e300 makes the change nearly -1e300, too large to show, so the change reads
    // "--". The percentage is still defined, about -100%, and the compact form shows it without
    // its sign.
    QTest::newRow("a close from a faulty server") << 100.0 << 1e300 << "$100.00"
                                                  << "▼"
                                                  << "100.0%"
                                                  << "-- (-100.00%)";
    // Large but plausible prices still print in full: 10000 / 690000 is about 1.449%, shown as
    // 1.45% in full and 1.4% in compact form.
    QTest::newRow("the dearest shares") << 700000.0 << 690000.0 << "$700000.00"
                                        << "▲"
                                        << "1.4%"
                                        << "+10000.00 (1.45%)";
}

// change is checked against the plain difference on every row, even where its text reads "--".
void StockRecordsTest::quoteTexts() {
    QFETCH(double, price);
    QFETCH(double, previousClose);
    QFETCH(QString, priceText);
    QFETCH(QString, arrow);
    QFETCH(QString, compact);
    QFETCH(QString, full);
    const StockQuote quote = StockQuote::make("AAPL", price, previousClose);
    QCOMPARE(quote.change, price - previousClose);
    QCOMPARE(quote.priceText(), priceText);
    QCOMPARE(quote.directionArrow(), arrow);
    QCOMPARE(quote.compactPercentText(), compact);
    QCOMPARE(quote.fullChangeText(), full);
    // An absurd price makes an absurd percentage, which is there all the same.
    if (priceText != "--")
        QCOMPARE(quote.changePercent.has_value(), compact != "--");
}

// The stored form is checked byte for byte: the id in upper case without braces, the slash in the
// symbol escaped as \/, and an empty name kept. The time is 1500 ms after 978307200000 ms past the
// Unix epoch, and addedAt reads 1.5, so it counts seconds from that instant.
void StockRecordsTest::listEntryStoredForm() {
    StockTicker ticker{QUuid("{6f1d2c3b-4a5e-4f60-8a9b-0c1d2e3f4a5b}"), "BRK/B", "",
                       QDateTime::fromMSecsSinceEpoch(978307200000LL + 1500, QTimeZone::utc())};
    const QByteArray json = ticker.toJson();
    QCOMPARE(json, QByteArray(R"({"id":"6F1D2C3B-4A5E-4F60-8A9B-0C1D2E3F4A5B",)"
                              R"("symbol":"BRK\/B","name":"","addedAt":1.5})"));
    // Reading the stored bytes back gives an entry equal to the original, so every field survives
    // the round trip.
    QCOMPARE(StockTicker::fromJson(QJsonDocument::fromJson(json).object()),
             std::optional<StockTicker>(ticker));
}

// An entry reads despite a lower-case id, members in any order and an unknown member. It fails
// without addedAt, and also with a null name, which is not taken as empty.
void StockRecordsTest::listEntryReading_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("reads");
    QTest::newRow("lower-case id, name, extra member")
        << QByteArray(R"({"addedAt":10,"name":"Apple","symbol":"aapl",)"
                      R"("id":"6f1d2c3b-4a5e-4f60-8a9b-0c1d2e3f4a5b","x":null})")
        << true;
    QTest::newRow("no addedAt")
        << QByteArray(R"({"id":"6F1D2C3B-4A5E-4F60-8A9B-0C1D2E3F4A5B","symbol":"A","name":""})")
        << false;
    QTest::newRow("null name") << QByteArray(R"({"id":"6F1D2C3B-4A5E-4F60-8A9B-0C1D2E3F4A5B",)"
                                             R"("symbol":"A","name":null,"addedAt":1})")
                               << false;
}

void StockRecordsTest::listEntryReading() {
    QFETCH(QByteArray, json);
    QFETCH(bool, reads);
    QCOMPARE(StockTicker::fromJson(QJsonDocument::fromJson(json).object()).has_value(), reads);
}

TARVELO_TEST_MAIN(StockRecordsTest)
#include "tst_stockrecords.moc"
