/*
 * Tests SMCTemperature::readCPUTemperature against a FakeSmcConnection that holds keys and records
 * every call's selector and input block, along with its opens and closes. For each candidate key
 * the reader sends an info request (command 9) and then a read request (command 5) carrying the
 * reported size, and decodes the bytes by their type. The tests pin the four-character key codes,
 * the exact request bytes, the decoding of flt and sp78 values, the order of keys with the
 * rejection of implausible values, and the case with no controller.
 */
#include "fakes/FakeSmcConnection.h"
#include "features/systemmonitor/SMCTemperature.h"
#include "harness/TestEnvironment.h"

namespace {

using Key = FakeSmcConnection::Key;

// 80 bytes, all zero but the listed ones.
SmcKeyBlock::Bytes bytes(std::initializer_list<std::pair<int, std::uint8_t>> set) {
    // Value-initialised, so every byte not listed stays zero.
    SmcKeyBlock::Bytes block{};
    for (const auto& [offset, value] : set)
        block[std::size_t(offset)] = value;
    return block;
}

Key sp78(std::uint8_t high, std::uint8_t low) {
    return {2, "sp78", {high, low}};
}

} // namespace

class SmcTemperatureTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fourCharCodes();
    void requestBlocksByteForByte();
    void decodesEachType_data();
    void decodesEachType();
    void triesTheKeysInOrderUntilOneIsPlausible();
    void noControllerMeansNoCall();
};

void SmcTemperatureTest::fourCharCodes() {
    // The first character fills the high byte: 'T' = 0x54 ends up at the top of 0x54433050. A
    // shorter string packs just its own characters, so "ab" is 0x6162.
    QCOMPARE(SmcKeyBlock::fourCharCode("TC0P"), 0x54433050u);
    QCOMPARE(SmcKeyBlock::fourCharCode("flt "), 0x666C7420u);
    QCOMPARE(SmcKeyBlock::fourCharCode("sp78"), 0x73703738u);
    QCOMPARE(SmcKeyBlock::fourCharCode("TC0PX"), 0x54433050u); // the first four bytes only
    QCOMPARE(SmcKeyBlock::fourCharCode("ab"), 0x6162u);
    // The keys are tried in this order, 10 in all.
    QCOMPARE(SMCTemperature::keys(), (QStringList{"TC0P", "TC0D", "TC0E", "TC0F", "Tp09", "Tp0T",
                                                  "Tp01", "Tp0C", "Tp0D", "Tp05"}));
}

void SmcTemperatureTest::requestBlocksByteForByte() {
    FakeSmcConnection smc;
    smc.setKey("TC0P", {2, "sp78", {0x2D, 0x80}});
    QCOMPARE(SMCTemperature::readCPUTemperature(&smc), std::optional(45.5));
    QCOMPARE(smc.calls.size(), 2);
    // Info request: the key (little-endian) at 0, command 9 at 42.
    QCOMPARE(smc.calls[0].selector, 2u);
    // In the request block the key is stored low byte first, so 0x54433050 appears as 50 30 43 54
    // at offsets 0 to 3.
    QCOMPARE(smc.calls[0].input.bytes(),
             bytes({{0, 0x50}, {1, 0x30}, {2, 0x43}, {3, 0x54}, {42, 9}}));
    // Read request: the key, the info reply's size at 28, command 5 at 42.
    QCOMPARE(smc.calls[1].selector, 2u);
    // The size of 2 from the info reply is sent at offset 28, and the read reply's bytes 0x2D 0x80
    // decode to 45.5.
    QCOMPARE(smc.calls[1].input.bytes(),
             bytes({{0, 0x50}, {1, 0x30}, {2, 0x43}, {3, 0x54}, {28, 2}, {42, 5}}));
    // One open and one close serve both requests.
    QCOMPARE(smc.opens, 1);
    QCOMPARE(smc.closes, 1);
}

void SmcTemperatureTest::decodesEachType_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QList<std::uint8_t>>("value");
    QTest::addColumn<double>("degrees"); // 0: skipped as implausible
    // 45.5f = 0x42360000
    QTest::newRow("flt 45.5") << "flt " << QList<std::uint8_t>{0x00, 0x00, 0x36, 0x42} << 45.5;
    QTest::newRow("sp78 45.5") << "sp78" << QList<std::uint8_t>{0x2D, 0x80} << 45.5;
    // 0xFF00 is -256 / 256 = -1, which is implausible, so no value comes back.
    QTest::newRow("sp78 -1") << "sp78" << QList<std::uint8_t>{0xFF, 0x00} << 0.0;
    // An unknown type is decoded like sp78 from its first two bytes: 0x3C40 / 256 = 60.25, and
    // 0xAA plays no part.
    QTest::newRow("another type reads as sp78")
        << "fpe2" << QList<std::uint8_t>{0x3C, 0x40, 0xAA} << 60.25;
    // 0x7FC00000 is a NaN and 0x7F800000 is positive infinity, and neither is accepted.
    QTest::newRow("flt NaN") << "flt " << QList<std::uint8_t>{0x00, 0x00, 0xC0, 0x7F} << 0.0;
    QTest::newRow("flt infinity") << "flt " << QList<std::uint8_t>{0x00, 0x00, 0x80, 0x7F} << 0.0;
}

void SmcTemperatureTest::decodesEachType() {
    QFETCH(QString, type);
    QFETCH(QList<std::uint8_t>, value);
    QFETCH(double, degrees);
    FakeSmcConnection smc;
    smc.setKey("TC0P", {4, type, value});
    // A degrees value of 0 in the table stands for no reading at all.
    QCOMPARE(SMCTemperature::readCPUTemperature(&smc),
             degrees == 0 ? std::nullopt : std::optional(degrees));
}

void SmcTemperatureTest::triesTheKeysInOrderUntilOneIsPlausible() {
    FakeSmcConnection smc;
    smc.setKey("TC0P", sp78(0, 0));                   // exactly 0: skipped
    smc.setKey("TC0D", sp78(130, 0));                 // exactly 130: skipped
    smc.setKey("TC0E", {4, "flt ", {}, true});        // the info call fails
    smc.setKey("TC0F", {4, "flt ", {}, false, true}); // the read call fails
    // "Tp09" is not there (a size of 0): one call.
    smc.setKey("Tp0T", sp78(0x32, 0x40)); // 50.25
    smc.setKey("Tp01", sp78(0x28, 0x00)); // never asked
    QCOMPARE(SMCTemperature::readCPUTemperature(&smc), std::optional(50.25));
    QStringList asked;
    // Each call's key is turned back into its four characters, high byte first, and its command
    // number is appended; "TC0P9" is an info call on TC0P.
    for (const auto& call : smc.calls) {
        const std::uint32_t key = call.input.key();
        const char name[] = {char(key >> 24), char(key >> 16), char(key >> 8), char(key)};
        asked.append(QString::fromLatin1(name, 4) + QString::number(call.input.command()));
    }
    // TC0E fails at its info call and Tp09 reports size 0, so neither gets a read call. Tp0T gives
    // 50.25 and ends the search, so Tp01 is never asked.
    QCOMPARE(asked, (QStringList{"TC0P9", "TC0P5", "TC0D9", "TC0D5", "TC0E9", "TC0F9", "TC0F5",
                                 "Tp099", "Tp0T9", "Tp0T5"}));
    // The connection is closed once, after all keys, not once per key.
    QCOMPARE(smc.closes, 1);

    // No key answers: no value, 10 info calls, the connection closed.
    FakeSmcConnection silent;
    // Each of the 10 keys gets only an info call, since none reports a size.
    QCOMPARE(SMCTemperature::readCPUTemperature(&silent), std::nullopt);
    QCOMPARE(silent.calls.size(), 10);
    QCOMPARE(silent.closes, 1);
}

void SmcTemperatureTest::noControllerMeansNoCall() {
    FakeSmcConnection smc;
    smc.hasController = false;
    smc.setKey("TC0P", sp78(0x2D, 0x80));
    // With no controller the reader makes no calls at all, and a null connection also returns no
    // value.
    QCOMPARE(SMCTemperature::readCPUTemperature(&smc), std::nullopt);
    QCOMPARE(smc.calls.size(), 0);
    QCOMPARE(SMCTemperature::readCPUTemperature(nullptr), std::nullopt);
}

TARVELO_TEST_MAIN(SmcTemperatureTest)
#include "tst_smctemperature.moc"
