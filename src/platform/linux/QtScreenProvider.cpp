/*
 * Describes each screen Qt knows and raises screensChanged whenever a screen is added, removed or
 * made primary, or changes its geometry or available geometry. The constructor connects to the
 * application's screen signals and watches every screen present then; a screen added later is
 * watched from the screenAdded handler. describe() turns one QScreen into a ScreenDescription,
 * which screens() and mainScreen() hand out.
 */
#include "platform/linux/QtScreenProvider.h"

#include <QGuiApplication>
#include <QScreen>

QtScreenProvider::QtScreenProvider(QObject* parent) : ScreenProvider(parent) {
    // Without a QGuiApplication there are no screen signals to follow, so this provider never
    // raises screensChanged.
    auto* app = qGuiApp;
    if (!app)
        return;
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        Q_EMIT screensChanged();
    });
    connect(app, &QGuiApplication::screenRemoved, this, [this] { Q_EMIT screensChanged(); });
    connect(app, &QGuiApplication::primaryScreenChanged, this, [this] { Q_EMIT screensChanged(); });
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
}

void QtScreenProvider::watch(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, [this] { Q_EMIT screensChanged(); });
    connect(screen, &QScreen::availableGeometryChanged, this, [this] { Q_EMIT screensChanged(); });
}

ScreenDescription QtScreenProvider::describe(const QScreen* screen) const {
    ScreenDescription d;
    d.id = screen->name();
    const QString model = screen->model().trimmed();
    const QString maker = screen->manufacturer().trimmed();
    // "maker model" when both are known, the model alone without a maker, and the screen's name
    // (also its id) when the model is empty; e.g. maker "ACME" and model "X1" give "ACME X1".
    d.localizedName =
        !model.isEmpty() ? (maker.isEmpty() ? model : maker + u' ' + model) : screen->name();
    d.frame = toCore(QRectF(screen->geometry()));
    d.visibleFrame = toCore(QRectF(screen->availableGeometry()));
    return d;
}

QList<ScreenDescription> QtScreenProvider::screens() const {
    QList<ScreenDescription> list;
    for (const QScreen* screen : QGuiApplication::screens())
        list.append(describe(screen));
    return list;
}

std::optional<ScreenDescription> QtScreenProvider::mainScreen() const {
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        return describe(primary);
    return std::nullopt;
}

QRectF QtScreenProvider::primaryQtGeometry() const {
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        return QRectF(primary->geometry());
    // An empty rectangle when there is no primary screen.
    return {};
}
