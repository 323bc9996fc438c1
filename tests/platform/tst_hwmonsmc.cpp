#include "features/systemmonitor/SMCTemperature.h"
#include "harness/TestEnvironment.h"
#include "harness/TestFiles.h"
#include "platform/linux/HwmonSmcConnection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

namespace {

using Files = QList<QPair<QString, QByteArray>>;

// A sysfs tree in a temporary folder.
struct SysTree {
    QTemporaryDir dir;
    HwmonSmcConnection smc{dir.path()};

    explicit SysTree(const Files& files) {
        for (const auto& [relative, text] : files)
            write(relative, text);
    }
    void write(const QString& relative, const QByteArray& text) {
        writeFile(dir.filePath(QStringLiteral("sys/class/") + relative), text + '\n');
    }
    // The file that answers `key`, relative to sys/class.
    QString sensor(const QString& key) {
        const QString file = smc.sensorFile(key);
        return file.isEmpty() ? QString() : QDir(dir.filePath("sys/class")).relativeFilePath(file);
    }
};

// A ThinkPad with an Intel processor: the package sensor is found by its
// label, after the machine's other hwmon devices (and hwmon10 after hwmon2).
const Files kIntel = {
    {"hwmon/hwmon0/name", "acpitz"},
    {"hwmon/hwmon0/temp1_input", "47000"},
    {"hwmon/hwmon2/name", "nvme"},
    {"hwmon/hwmon2/temp1_label", "Composite"},
    {"hwmon/hwmon2/temp1_input", "38850"},
    {"hwmon/hwmon10/name", "coretemp"},
    {"hwmon/hwmon10/temp2_label", "Core 0"},
    {"hwmon/hwmon10/temp2_input", "50000"},
    {"hwmon/hwmon10/temp1_label", "Package id 0"},
    {"hwmon/hwmon10/temp1_input", "52000"},
    {"hwmon/hwmon10/temp3_label", "Core 1"},
    {"hwmon/hwmon10/temp3_input", "51000"},
    {"hwmon/hwmon3/name", "iwlwifi_1"},
    {"hwmon/hwmon3/temp1_input", "40000"},
    {"thermal/thermal_zone0/type", "acpitz"},
    {"thermal/thermal_zone0/temp", "47000"},
    {"thermal/thermal_zone1/type", "x86_pkg_temp"},
    {"thermal/thermal_zone1/temp", "52000"},
};

// A desktop with a Ryzen: k10temp's control temperature and its dies; the
// graphics card's sensors come first.
const Files kAmd = {
    {"hwmon/hwmon0/name", "amdgpu"},       {"hwmon/hwmon0/temp1_label", "edge"},
    {"hwmon/hwmon0/temp1_input", "41000"}, {"hwmon/hwmon1/name", "k10temp"},
    {"hwmon/hwmon1/temp3_label", "Tccd1"}, {"hwmon/hwmon1/temp3_input", "55250"},
    {"hwmon/hwmon1/temp1_label", "Tctl"},  {"hwmon/hwmon1/temp1_input", "61250"},
};

SmcKeyBlock request(const char* key, std::uint8_t command, std::uint32_t size = 0) {
    SmcKeyBlock block;
    block.setKey(SmcKeyBlock::fourCharCode(QString::fromLatin1(key)));
    block.setDataSize(size);
    block.setCommand(command);
    return block;
}

} // namespace

class HwmonSmcTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choosesTheProcessorSensorByName_data();
    void choosesTheProcessorSensorByName();
    void answersInTheControllersBlocks();
    void unreadableSensorsLeadToTheNextKey();
};

void HwmonSmcTest::choosesTheProcessorSensorByName_data() {
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("sensors"); // for TC0P, TC0D, TC0E, TC0F, Tp09
    QTest::addColumn<double>("reading");
    QTest::newRow("Intel: coretemp package")
        << kIntel
        << QStringList{"hwmon/hwmon10/temp1_input", "thermal/thermal_zone1/temp", "",
                       "hwmon/hwmon0/temp1_input", ""}
        << 52.0;
    QTest::newRow("AMD: k10temp Tctl")
        << kAmd << QStringList{"hwmon/hwmon1/temp1_input", "", "", "", ""} << 61.25;
    Files offset = kAmd;
    offset += {{"hwmon/hwmon1/temp2_label", "Tdie"}, {"hwmon/hwmon1/temp2_input", "34250"}};
    QTest::newRow("AMD with an offset: k10temp Tdie")
        << offset << QStringList{"hwmon/hwmon1/temp2_input", "", "", "", ""} << 34.25;
    QTest::newRow("Intel without coretemp: package zone")
        << Files{{"thermal/thermal_zone3/type", "x86_pkg_temp"},
                 {"thermal/thermal_zone3/temp", "44000"},
                 {"thermal/thermal_zone0/type", "acpitz"},
                 {"thermal/thermal_zone0/temp", "27800"}}
        << QStringList{"", "thermal/thermal_zone3/temp", "", "thermal/thermal_zone0/temp", ""}
        << 44.0;
    QTest::newRow("ARM board: cpu_thermal")
        << Files{{"hwmon/hwmon0/name", "cpu_thermal"}, {"hwmon/hwmon0/temp1_input", "48312"}}
        << QStringList{"", "", "hwmon/hwmon0/temp1_input", "", ""} << 48.312;
    QTest::newRow("no sensors") << Files{} << QStringList{"", "", "", "", ""} << 0.0;
}

void HwmonSmcTest::choosesTheProcessorSensorByName() {
    QFETCH(Files, files);
    QFETCH(QStringList, sensors);
    QFETCH(double, reading);
    SysTree tree(files);
    const QStringList keys = {"TC0P", "TC0D", "TC0E", "TC0F", "Tp09"};
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(tree.sensor(keys[i]), sensors[i]);
    const std::optional<double> temperature = SMCTemperature::readCPUTemperature(&tree.smc);
    if (reading == 0) {
        QCOMPARE(temperature, std::nullopt);
    } else {
        QVERIFY(temperature);
        QVERIFY(qAbs(*temperature - reading) < 0.001);
    }
}

void HwmonSmcTest::answersInTheControllersBlocks() {
    SysTree tree(kIntel);
    SmcKeyBlock reply;
    QVERIFY(!tree.smc.callStructureMethod(2, request("TC0P", 9), reply)); // not open
    QVERIFY(tree.smc.open());
    QVERIFY(!tree.smc.callStructureMethod(3, request("TC0P", 9), reply)); // another method

    // Info: size 4 at 28, type "flt " at 32, both little-endian.
    QVERIFY(tree.smc.callStructureMethod(2, request("TC0P", 9), reply));
    SmcKeyBlock::Bytes expected{};
    expected[0] = 0x50; // "TC0P", little-endian
    expected[1] = 0x30;
    expected[2] = 0x43;
    expected[3] = 0x54;
    expected[28] = 4;
    expected[32] = ' ';
    expected[33] = 't';
    expected[34] = 'l';
    expected[35] = 'f';
    QCOMPARE(reply.bytes(), expected);

    // Read: 52.0 as a little-endian float in the first value bytes.
    QVERIFY(tree.smc.callStructureMethod(2, request("TC0P", 5, 4), reply));
    const float value = 52.0f;
    std::uint8_t floatBytes[4];
    std::memcpy(floatBytes, &value, 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(reply.valueByte(i), floatBytes[i]);

    // A key with no sensor: there, with a size of 0; reading it fails.
    QVERIFY(tree.smc.callStructureMethod(2, request("Tp09", 9), reply));
    QCOMPARE(reply.dataSize(), 0u);
    QVERIFY(!tree.smc.callStructureMethod(2, request("Tp09", 5, 4), reply));
    QVERIFY(!tree.smc.callStructureMethod(2, request("TC0P", 7), reply)); // unknown command
    tree.smc.close();
}

void HwmonSmcTest::unreadableSensorsLeadToTheNextKey() {
    SysTree tree(kIntel);
    // The package sensor reads garbage, the package zone a number too large
    // for any integer: the acpitz zone answers.
    tree.write("hwmon/hwmon10/temp1_input", "N/A");
    tree.write("thermal/thermal_zone1/temp", "99999999999999999999999");
    QCOMPARE(SMCTemperature::readCPUTemperature(&tree.smc), std::optional(47.0));
    // An implausible reading is passed over the same way.
    tree.write("hwmon/hwmon0/temp1_input", "-273150");
    tree.write("thermal/thermal_zone0/temp", "130000");
    QCOMPARE(SMCTemperature::readCPUTemperature(&tree.smc), std::nullopt);
    // A driver loaded later is found at the next reading.
    tree.write("hwmon/hwmon10/temp1_input", "58000");
    QCOMPARE(SMCTemperature::readCPUTemperature(&tree.smc), std::optional(58.0));
}

TARVELO_TEST_MAIN(HwmonSmcTest)
#include "tst_hwmonsmc.moc"
