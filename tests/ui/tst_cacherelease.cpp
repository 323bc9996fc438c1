#include "harness/TestEnvironment.h"
#include "models/NotchState.h"
#include "ui/CacheRelease.h"

#include <QPixmapCache>
#include <QTimer>

class CacheReleaseTest : public QObject {
    Q_OBJECT
private slots:
    void releasesAWhileAfterTheNotchCollapses_data();
    void releasesAWhileAfterTheNotchCollapses();
    void nothingIsReleasedWhileTheNotchIsOpen();
    void releaseEmptiesQtsPixmapCache();
};

void CacheReleaseTest::releasesAWhileAfterTheNotchCollapses_data() {
    QTest::addColumn<QList<NotchExpandedState>>("states");
    QTest::addColumn<int>("releases");
    // After a further collapse.
    QTest::addColumn<int>("afterCollapse");
    using S = NotchExpandedState;
    QTest::newRow("never opened") << QList<S>{} << 0 << 0;
    QTest::newRow("hovered") << QList<S>{S::hovering, S::collapsed} << 1 << 1;
    QTest::newRow("panels visited")
        << QList<S>{S::hovering, S::expanded, S::fullExpanded, S::expanded, S::collapsed} << 1 << 1;
    QTest::newRow("still open") << QList<S>{S::hovering, S::expanded} << 0 << 1;
}

void CacheReleaseTest::releasesAWhileAfterTheNotchCollapses() {
    QFETCH(QList<NotchExpandedState>, states);
    QFETCH(int, releases);
    QFETCH(int, afterCollapse);
    NotchState state(nullptr);
    int count = 0;
    CacheRelease release(&state, [&] { ++count; });
    QCOMPARE(release.timer()->interval(), CacheRelease::defaultDelayMs);
    release.setDelay(20);
    for (NotchExpandedState s : states)
        state.setExpandedState(s);
    // Not at once: the collapse may be followed by another opening.
    QCOMPARE(count, 0);
    QTest::qWait(80);
    QCOMPARE(count, releases);
    // Once for each opening: staying collapsed releases nothing more.
    state.setExpandedState(NotchExpandedState::collapsed);
    QTest::qWait(80);
    QCOMPARE(count, afterCollapse);
}

void CacheReleaseTest::nothingIsReleasedWhileTheNotchIsOpen() {
    NotchState state(nullptr);
    int count = 0;
    CacheRelease release(&state, [&] { ++count; });
    release.setDelay(40);
    state.setExpandedState(NotchExpandedState::expanded);
    state.setExpandedState(NotchExpandedState::collapsed);
    QVERIFY(release.timer()->isActive());
    // Opened again before the delay ran out: the panel's caches stay.
    QTest::qWait(10);
    state.setExpandedState(NotchExpandedState::hovering);
    QVERIFY(!release.timer()->isActive());
    QTest::qWait(80);
    QCOMPARE(count, 0);
    // The delay counts from the last collapse.
    state.setExpandedState(NotchExpandedState::collapsed);
    QTRY_COMPARE(count, 1);
}

void CacheReleaseTest::releaseEmptiesQtsPixmapCache() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    QPixmapCache::insert(QStringLiteral("drawn by a panel"), pixmap);
    QPixmap found;
    QVERIFY(QPixmapCache::find(QStringLiteral("drawn by a panel"), &found));
    CacheRelease::releaseNow();
    QVERIFY(!QPixmapCache::find(QStringLiteral("drawn by a panel"), &found));
}

TARVELO_TEST_MAIN(CacheReleaseTest)
#include "tst_cacherelease.moc"
