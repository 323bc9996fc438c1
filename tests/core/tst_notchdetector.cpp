/*
 * Checks notch detection and notch sizing against fake screens. Each detectNotch row builds a
 * FakeScreenProvider with a screen list and an optional main screen, and stores an optional
 * requireRealNotch setting in fresh UserDefaults. It then compares the screen, size and position
 * of the NotchScreenInfo that comes back. The log tests capture NotchDetector's messages and check
 * their text. They also check that repeated detections with unchanged screens log nothing above
 * Debug level. The sizeForState rows give NotchAnimator measured, default, zero and non-finite
 * inputs and expect finite, non-negative sizes.
 */
#include "core/NotchAnimator.h"
#include "core/NotchDetector.h"
#include "fakes/FakeScreenProvider.h"
#include "harness/TestEnvironment.h"
#include "support/UserDefaults.h"

#include <cmath>
#include <limits>

// Registers ScreenDescription with Qt's meta-type system so that QTest data columns can hold a
// QList of them.
Q_DECLARE_METATYPE(ScreenDescription)

namespace {

using Screens = QList<ScreenDescription>;
// Passed as mainIndex to leave the provider with no main screen, instead of giving an index into
// the list.
constexpr int noMainScreen = -1;

// A 1512 × 982 built-in display with a 32-point notch, right of a 1920 × 1080 one.
ScreenDescription builtIn(std::optional<double> notchWidth = 185, double inset = 32) {
    // A notchWidth of std::nullopt gives a screen without auxiliary areas. The detector answers
    // that with its default width of 180 and uses the inset as the height.
    return FakeScreenProvider::notchedScreen("Built-in Retina Display", {1920, 0, 1512, 982}, inset,
                                             notchWidth);
}
// A topBarHeight of 0 stands for a hidden top bar, and detection then falls back to a height of
// 32.
ScreenDescription external(double topBarHeight = 25) {
    return FakeScreenProvider::screen("DELL U2720Q", {0, 0, 1920, 1080}, topBarHeight);
}
// Left of the primary screen and raised, so that both coordinates are offset.
ScreenDescription sideScreen(double topBarHeight = 28) {
    return FakeScreenProvider::screen("LG HDR 4K", {-1280, 100, 1280, 1024}, topBarHeight);
}

// Sets the screen list and the main screen together. mainIndex must be noMainScreen or a valid
// index into screens, since at() is used to read it.
void configure(FakeScreenProvider& provider, const Screens& screens, int mainIndex) {
    provider.setScreens(screens);
    provider.setMainScreen(mainIndex == noMainScreen ? std::nullopt
                                                     : std::optional(screens.at(mainIndex)));
}

// Writes the setting with the variant's own type, so rows can test a Boolean value and a string
// value. An invalid variant, or any other type, writes nothing and leaves the key absent.
void storeRequireRealNotch(UserDefaults& defaults, const QVariant& value) {
    if (value.typeId() == QMetaType::Bool)
        defaults.setBool("requireRealNotch", value.toBool());
    else if (value.typeId() == QMetaType::QString)
        defaults.setString("requireRealNotch", value.toString());
}

// An invalid QVariant in the data table becomes std::nullopt, which lets sizeForState rows say
// that no notch size or wing was given.
std::optional<QSizeF> optionalSize(const QVariant& v) {
    return v.isValid() ? std::optional(v.toSizeF()) : std::nullopt;
}
std::optional<double> optionalDouble(const QVariant& v) {
    return v.isValid() ? std::optional(v.toDouble()) : std::nullopt;
}

} // namespace

class NotchGeometryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void detectNotch_data();
    void detectNotch();
    void detectNotchLogsEachStep_data();
    void detectNotchLogsEachStep();
    void repeatedDetectionLogsOnlyChanges();
    void sizeForState_data();
    void sizeForState();
};

// Expected positions follow x = frame.x + frame.width / 2 − width / 2 and y = frame.y +
// frame.height − height. For sideScreen that gives −1280 + 640 − 90 = −730 and 100 + 1024 − 28 =
// 1096.
void NotchGeometryTest::detectNotch_data() {
    QTest::addColumn<Screens>("screens");
    QTest::addColumn<int>("mainIndex");
    QTest::addColumn<QVariant>("requireRealNotch"); // invalid: key absent
    QTest::addColumn<int>("expectedScreen");        // index into screens, -1: the empty info
    QTest::addColumn<bool>("hasNotch");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QPointF>("position");

    // Built-in notch from its auxiliary areas: 185 wide, centred on x 1920 + 756.
    const QPointF builtInNotch(2676 - 92.5, 982 - 32);
    QTest::newRow("notched screen listed after the main one")
        << Screens{external(), builtIn()} << 0 << QVariant() << 1 << true << QSizeF(185, 32)
        << builtInNotch;
    QTest::newRow("notched screen listed first")
        << Screens{builtIn(), external()} << 1 << QVariant() << 0 << true << QSizeF(185, 32)
        << builtInNotch;
    QTest::newRow("notched screen between two others")
        << Screens{external(), builtIn(), sideScreen()} << 2 << QVariant() << 1 << true
        << QSizeF(185, 32) << builtInNotch;
    // Both screens share the same name and frame, so only the 200 × 38 size shows that the first
    // notched screen in the list was chosen, even though the second one is main.
    QTest::newRow("first of two notched screens")
        << Screens{builtIn(200, 38), builtIn()} << 1 << QVariant() << 0 << true << QSizeF(200, 38)
        << QPointF(2676 - 100, 982 - 38);
    // The width falls back to 180 and is centred at 2676 − 90, while the 38-point inset stays as
    // the height.
    QTest::newRow("no auxiliary areas: default width, inset as height")
        << Screens{external(), builtIn(std::nullopt, 38)} << 0 << QVariant() << 1 << true
        << QSizeF(180, 38) << QPointF(2676 - 90, 982 - 38);
    // A stored true is met by the built-in screen's notch, so the result matches the rows that
    // have no setting.
    QTest::newRow("real notch with requireRealNotch")
        << Screens{builtIn()} << 0 << QVariant(true) << 0 << true << QSizeF(185, 32)
        << builtInNotch;

    // With no notched screen the main screen is used, here sideScreen at index 1, and its top bar
    // height of 28 becomes the notch height.
    QTest::newRow("virtual notch on the main screen, as tall as its top bar")
        << Screens{external(), sideScreen()} << 1 << QVariant() << 1 << false << QSizeF(180, 28)
        << QPointF(-640 - 90, 1124 - 28);
    QTest::newRow("virtual notch with requireRealNotch false")
        << Screens{external()} << 0 << QVariant(false) << 0 << false << QSizeF(180, 25)
        << QPointF(960 - 90, 1080 - 25);
    // The string "true" is stored, yet the detector still gives a virtual notch, just as it does
    // for false.
    QTest::newRow("requireRealNotch that is no Boolean counts as false")
        << Screens{external()} << 0 << QVariant(QStringLiteral("true")) << 0 << false
        << QSizeF(180, 25) << QPointF(960 - 90, 1080 - 25);
    // external(0) has a hidden top bar, so the height becomes 32 instead of 0.
    QTest::newRow("hidden top bar gives the default height")
        << Screens{external(0)} << 0 << QVariant() << 0 << false << QSizeF(180, 32)
        << QPointF(960 - 90, 1080 - 32);
    // With no main screen set, the first screen in the list is used even when another screen
    // follows it.
    QTest::newRow("no main screen: the first one")
        << Screens{sideScreen(), external()} << noMainScreen << QVariant() << 0 << false
        << QSizeF(180, 28) << QPointF(-640 - 90, 1124 - 28);

    // Linux cannot tell a physical notch: a stored requirement is not read.
    QTest::newRow("stored requireRealNotch without a real notch is ignored")
        << Screens{external(), sideScreen()} << 0 << QVariant(true) << 0 << false << QSizeF(180, 25)
        << QPointF(960 - 90, 1080 - 25);
    // An empty screen list gives a default-constructed NotchScreenInfo, marked here by an
    // expectedScreen of −1.
    QTest::newRow("no screen at all")
        << Screens{} << noMainScreen << QVariant() << -1 << false << QSizeF(0, 0) << QPointF(0, 0);
}

void NotchGeometryTest::detectNotch() {
    QFETCH(Screens, screens);
    QFETCH(int, mainIndex);
    QFETCH(QVariant, requireRealNotch);
    QFETCH(int, expectedScreen);
    QFETCH(bool, hasNotch);
    QFETCH(QSizeF, size);
    QFETCH(QPointF, position);

    // Each row gets its own provider and a fresh settings file, so no stored requireRealNotch
    // carries over from an earlier row.
    FakeScreenProvider provider;
    configure(provider, screens, mainIndex);
    UserDefaults defaults(testEnvironment().freshSettingsPath());
    storeRequireRealNotch(defaults, requireRealNotch);

    const NotchScreenInfo info = NotchDetector::detectNotch(provider, defaults);

    // A negative expectedScreen means no screen exists, so the whole info must equal the empty
    // value and report isEmpty().
    if (expectedScreen < 0) {
        QCOMPARE(info, NotchScreenInfo{});
        QVERIFY(info.isEmpty());
        return;
    }
    QVERIFY(info.screen.has_value());
    // The chosen screen is identified by its name and frame.
    QCOMPARE(info.screen->localizedName, screens.at(expectedScreen).localizedName);
    QCOMPARE(info.screen->frame, screens.at(expectedScreen).frame);
    QCOMPARE(info.hasNotch, hasNotch);
    QCOMPARE(info.notchSize, size);
    QCOMPARE(info.notchPosition, position);
}

// Expected messages print doubles with six decimals and frames as {{x, y}, {width, height}}. The
// external screen logs a safe-area top of 0 even though its top bar is 25, so the inset and the
// top bar are separate inputs.
void NotchGeometryTest::detectNotchLogsEachStep_data() {
    QTest::addColumn<Screens>("screens");
    QTest::addColumn<bool>("requireRealNotch");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("lastIsError");

    QTest::newRow("physical notch")
        << Screens{external(), builtIn()} << false
        << QStringList{
               "Detecting notch — 2 screen(s) connected",
               "  Screen 0: DELL U2720Q, frame={{0, 0}, {1920, 1080}}, "
               "safeAreaInsets.top=0.000000, hasNotch=false",
               "  Screen 1: Built-in Retina Display, frame={{1920, 0}, {1512, 982}}, "
               "safeAreaInsets.top=32.000000, hasNotch=true",
               "Physical notch found on Built-in Retina Display: 185.000000x32.000000",
           }
        << false;
    // The virtual height is 32 while menuBarHeight logs the raw 0, so the fallback is applied
    // after the top bar height is read.
    QTest::newRow("virtual notch")
        << Screens{external(0)} << false
        << QStringList{
               "Detecting notch — 1 screen(s) connected",
               "  Screen 0: DELL U2720Q, frame={{0, 0}, {1920, 1080}}, "
               "safeAreaInsets.top=0.000000, hasNotch=false",
               "No physical notch — using virtual notch on DELL U2720Q",
               "Virtual notch: 180.000000x32.000000, menuBarHeight=0.000000",
           }
        << false;
    // A stored true with no notched screen still ends in a virtual notch, using the top bar height
    // of 25.
    QTest::newRow("stored real-notch requirement")
        << Screens{external()} << true
        << QStringList{
               "Detecting notch — 1 screen(s) connected",
               "  Screen 0: DELL U2720Q, frame={{0, 0}, {1920, 1080}}, "
               "safeAreaInsets.top=0.000000, hasNotch=false",
               "No physical notch — using virtual notch on DELL U2720Q",
               "Virtual notch: 180.000000x25.000000, menuBarHeight=25.000000",
           }
        << false;
    // With no screens the virtual branch is still entered. It names the screen nil and ends with
    // the only Error-level line.
    QTest::newRow("no screens")
        << Screens{} << false
        << QStringList{
               "Detecting notch — 0 screen(s) connected",
               "No physical notch — using virtual notch on nil",
               "No screens available at all — returning zero-sized info",
           }
        << true;
}

void NotchGeometryTest::detectNotchLogsEachStep() {
    QFETCH(Screens, screens);
    QFETCH(bool, requireRealNotch);
    QFETCH(QStringList, expected);
    QFETCH(bool, lastIsError);

    FakeScreenProvider provider;
    provider.setScreens(screens);
    UserDefaults defaults(testEnvironment().freshSettingsPath());
    defaults.setBool("requireRealNotch", requireRealNotch);
    // Whatever ran before, this detection tells something new.
    FakeScreenProvider other;
    other.setScreens({FakeScreenProvider::screen("Other", {0, 0, 800, 600}, 20)});
    NotchDetector::detectNotch(other, defaults);

    // Only messages logged after this point are captured, so the priming call above does not show
    // up.
    LogCapture capture;
    NotchDetector::detectNotch(provider, defaults);

    QCOMPARE(capture.messages("NotchDetector"), expected);
    // Every captured line, of any category, must be Info except the last one. The last line must
    // be Error only in rows that set lastIsError.
    for (qsizetype i = 0; i < capture.lines().size(); ++i) {
        const bool isLast = i == capture.lines().size() - 1;
        QCOMPARE(capture.lines().at(i).level,
                 isLast && lastIsError ? Log::Level::Error : Log::Level::Info);
    }
}

void NotchGeometryTest::repeatedDetectionLogsOnlyChanges() {
    // The app re-detects on every settings write: a slider drag must not
    // write the same five lines a hundred times.
    FakeScreenProvider provider;
    provider.setScreens({external()});
    UserDefaults defaults(testEnvironment().freshSettingsPath());
    // Keeps only NotchDetector messages above Debug level, so repeated Debug output does not fail
    // the test.
    const auto infoLines = [](const LogCapture& capture) {
        QStringList lines;
        for (const LogCapture::Line& line : capture.lines()) {
            if (line.category == "NotchDetector" && line.level != Log::Level::Debug)
                lines.append(line.message);
        }
        return lines;
    };

    // The first detection runs outside any capture and makes the single external screen the known
    // state.
    NotchDetector::detectNotch(provider, defaults);
    {
        LogCapture capture;
        // A hundred detections with unchanged screens must each give 180 × 25 and log nothing.
        for (int i = 0; i < 100; ++i)
            QCOMPARE(NotchDetector::detectNotch(provider, defaults).notchSize, QSizeF(180, 25));
        QCOMPARE(infoLines(capture), QStringList());
    }
    {
        LogCapture capture;
        // Adding the notched screen is a change. One header line, one line per screen and the
        // physical-notch result make four lines.
        provider.setScreens({external(), builtIn()});
        NotchDetector::detectNotch(provider, defaults);
        QCOMPARE(infoLines(capture).size(), 4);
        QVERIFY(infoLines(capture).last().startsWith("Physical notch found"));
        capture.clear();
        // Repeating the detection with the same two screens logs nothing again.
        NotchDetector::detectNotch(provider, defaults);
        QCOMPARE(infoLines(capture), QStringList());
        // Going back to the single screen is also a change, so the virtual-notch line appears
        // again.
        provider.setScreens({external()});
        NotchDetector::detectNotch(provider, defaults);
        QVERIFY(infoLines(capture).contains(
            "Virtual notch: 180.000000x25.000000, menuBarHeight=25.000000"));
    }
}

// For hovering, expected sizes follow width = notch width + 2 × wing + 16 and height = notch
// height + 36. The defaults are 180 × 32 for the notch and 130 for the wing, so 200 + 200 + 16 =
// 416 and 180 + 260 + 16 = 456. The expanded and full expanded sizes are fixed.
void NotchGeometryTest::sizeForState_data() {
    QTest::addColumn<NotchExpandedState>("state");
    QTest::addColumn<QVariant>("notchSize"); // invalid: none given
    QTest::addColumn<QVariant>("wing");      // invalid: none given
    QTest::addColumn<QSizeF>("expected");

    using S = NotchExpandedState;
    const QVariant measured = QSizeF(200, 38);
    const QVariant none;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double huge = std::numeric_limits<double>::max();

    QTest::newRow("collapsed is the notch")
        << S::collapsed << measured << QVariant(100.0) << QSizeF(200, 38);
    QTest::newRow("hovering adds wings, flare and height")
        << S::hovering << measured << QVariant(100.0) << QSizeF(416, 74);
    QTest::newRow("expanded ignores the notch")
        << S::expanded << measured << QVariant(100.0) << QSizeF(566, 220);
    QTest::newRow("full expanded ignores the notch")
        << S::fullExpanded << measured << QVariant(100.0) << QSizeF(566, 390);
    QTest::newRow("collapsed default notch") << S::collapsed << none << none << QSizeF(180, 32);
    QTest::newRow("hovering default notch and wing")
        << S::hovering << none << none << QSizeF(456, 68);
    QTest::newRow("expanded without inputs") << S::expanded << none << none << QSizeF(566, 220);
    // A zero notch counts as a valid measurement and is not replaced by the default.
    QTest::newRow("zero notch stays zero")
        << S::collapsed << QVariant(QSizeF(0, 0)) << none << QSizeF(0, 0);

    // Inputs that no measurement can give fall back to the defaults.
    QTest::newRow("NaN notch width")
        << S::collapsed << QVariant(QSizeF(nan, 38)) << none << QSizeF(180, 38);
    // Only the bad dimension falls back: the width of 200 is kept and the height becomes 32, which
    // gives 416 × 68.
    QTest::newRow("infinite notch height")
        << S::hovering << QVariant(QSizeF(200, inf)) << QVariant(100.0) << QSizeF(416, 68);
    QTest::newRow("negative notch")
        << S::collapsed << QVariant(QSizeF(-10, -5)) << none << QSizeF(180, 32);
    // A non-finite wing falls back to 130, so the width is 200 + 260 + 16 = 476.
    QTest::newRow("NaN wing") << S::hovering << measured << QVariant(nan) << QSizeF(476, 74);
    QTest::newRow("infinite wing") << S::hovering << measured << QVariant(inf) << QSizeF(476, 74);
    QTest::newRow("negative infinite wing")
        << S::hovering << measured << QVariant(-inf) << QSizeF(476, 74);
    // A wing capped below zero for a very wide notch keeps the hover bar narrow ...
    QTest::newRow("slightly negative wing")
        << S::hovering << QVariant(QSizeF(600, 38)) << QVariant(-25.0) << QSizeF(566, 74);
    // ... but never makes it negative.
    QTest::newRow("wing below minus half the notch")
        << S::hovering << measured << QVariant(-500.0) << QSizeF(0, 74);
    // The width and height sums overflow to infinity, yet the expected result is the largest
    // finite double.
    QTest::newRow("overflowing sum stays finite")
        << S::hovering << QVariant(QSizeF(huge, huge)) << QVariant(huge) << QSizeF(huge, huge);
}

void NotchGeometryTest::sizeForState() {
    QFETCH(NotchExpandedState, state);
    QFETCH(QVariant, notchSize);
    QFETCH(QVariant, wing);
    QFETCH(QSizeF, expected);

    const QSizeF size =
        NotchAnimator::sizeForState(state, optionalSize(notchSize), optionalDouble(wing));

    // Finiteness and non-negativity are checked first, so a NaN, infinite or negative result fails
    // on these rules before the exact comparison.
    QVERIFY(std::isfinite(size.width()) && std::isfinite(size.height()));
    QVERIFY(size.width() >= 0 && size.height() >= 0);
    QCOMPARE(size, expected);
}

TARVELO_TEST_MAIN(NotchGeometryTest)
#include "tst_notchdetector.moc"
