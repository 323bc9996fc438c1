#include "onboarding/OnboardingView.h"

#include "platform/CalendarStore.h"
#include "platform/CameraDevice.h"
#include "platform/LocationProvider.h"
#include "platform/LoginItem.h"
#include "platform/Workspace.h"
#include "support/SafeNumber.h"
#include "support/Symbols.h"
#include "support/UserDefaults.h"
#include "ui/KeyboardFocus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// The pages, in the order they are walked through.
enum class OnboardingStep { welcome, location, calendar, camera, automation, launchAtLogin, done };

constexpr int kLastStep = OnboardingView::stepCount - 1;
constexpr int kTransitionMs = 250;
constexpr int kStatusWidth = 400;

const QColor kBlue(0, 122, 255);
const QColor kRed(255, 59, 48);
const QColor kGreen(52, 199, 89);
const QColor kPink(255, 45, 85);
const QColor kOrange(255, 149, 0);
const QColor kGray(142, 142, 147);

const QString kNotYetRequested = QStringLiteral("Not yet requested");
const QString kDenied = QStringLiteral("Denied - enable in System Settings");
const QString kWriteOnly = QStringLiteral("Write-only - enable full access in System Settings");
const QString kGranted = QStringLiteral("Granted");
const QString kUnknown = QStringLiteral("Unknown");
// Linux reports a location service that never answers, or none at all, as
// restricted: nothing the user could grant would change it.
const QString kLocationUnavailable = QStringLiteral("Unavailable - no location service answered");
const QString kNoCamera = QStringLiteral("No camera detected");
// Players share what they play over MPRIS without any permission.
const QString kAutomationStatus = QStringLiteral("No permission needed");

OnboardingStep stepAt(int index) {
    return static_cast<OnboardingStep>(index);
}

// The status texts. The raw values are compared, so a value outside the
// enumeration reads as "Unknown".
QString locationStatusText(LocationProvider::AuthorizationStatus status) {
    switch (static_cast<int>(status)) {
    case 0:
        return kNotYetRequested;
    case 1:
        return kLocationUnavailable;
    case 2:
        return kDenied;
    case 3:
        return kGranted;
    default:
        return kUnknown; // authorizedWhenInUse included
    }
}

QString calendarStatusText(CalendarStore::AuthorizationStatus status) {
    switch (static_cast<int>(status)) {
    case 0:
        return kNotYetRequested;
    case 1:
    case 2:
        return kDenied;
    case 3:
        return kGranted;
    case 4:
        return kWriteOnly;
    default:
        return kUnknown;
    }
}

QString cameraStatusText(const CameraDevice& camera) {
    if (!camera.hasCamera())
        return kNoCamera;
    switch (static_cast<int>(camera.authorizationStatus())) {
    case 0:
        return kNotYetRequested;
    case 1:
    case 2:
        return kDenied;
    case 3:
        return kGranted;
    default:
        return kUnknown;
    }
}

bool isGranted(const QString& statusText) {
    return statusText.contains(kGranted);
}

struct PermissionContent {
    const char* icon;
    QColor color;
    const char* title;
    const char* description;
    const char* buttonTitle;
};

PermissionContent permissionContent(OnboardingStep step) {
    switch (step) {
    case OnboardingStep::location:
        return {"location.fill", kBlue, "Location Access",
                "Tarvelo uses your location to show local weather conditions in the notch bar.",
                "Allow Location"};
    case OnboardingStep::calendar:
        return {"calendar", kRed, "Calendar Access",
                "See your upcoming events at a glance right from the notch. Tarvelo reads your "
                "calendar to display the next event.",
                "Allow Calendar"};
    case OnboardingStep::camera:
        return {"camera.fill", kGreen, "Camera Access",
                "The Mirror widget lets you use your webcam as a quick mirror. Camera access is "
                "only used when the Mirror feature is enabled.",
                "Allow Camera"};
    default:
        // Linux asks no permission for reading players over MPRIS; the page
        // stays so the flow keeps its shape, says so and offers no button.
        return {"music.note", kPink, "Automation Access",
                "Tarvelo reads now-playing info from music players over MPRIS. Linux needs no "
                "automation permission for this.",
                ""};
    }
}

QColor secondaryColor(const QPalette& palette) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.5f);
    return color;
}

QColor accentColor(const QPalette& palette) {
    return palette.color(QPalette::Highlight);
}

QColor mix(const QColor& from, const QColor& to, double t) {
    const auto lerp = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

QFont fontOf(const QWidget* widget, int pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

// The page's layout does not ask wrapped labels for their height at their
// width: a wrapped label of fixed width is made as high as its text, and
// again whenever its text changes. An empty label takes no height (Qt
// answers "no preference", -1, for it).
void fitHeightToText(QLabel* label) {
    const int height = label->text().isEmpty() ? 0 : label->heightForWidth(label->maximumWidth());
    label->setFixedHeight(std::max(0, height));
}

// A label with one of our own texts, never read as rich text.
QLabel* textLabel(QWidget* parent, const QString& text, int pixelSize, QFont::Weight weight,
                  const QColor& color, const QString& objectName, int maxWidth = 0) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(fontOf(parent, pixelSize, weight));
    setTextColor(label, color);
    if (maxWidth > 0) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setFixedWidth(maxWidth);
        fitHeightToText(label);
    } else {
        label->setAlignment(Qt::AlignCenter);
    }
    return label;
}

void setSymbol(QLabel* label, const QString& name, int side, const QColor& color) {
    label->setFixedSize(side, side);
    label->setPixmap(Symbols::pixmap(name, QSize(side, side), color, label->devicePixelRatioF()));
}

QLabel* symbolLabel(QWidget* parent, const QString& name, int side, const QColor& color,
                    const QString& objectName = QStringLiteral("symbolLabel")) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    setSymbol(label, name, side, color);
    return label;
}

// A page: its content stacked in the middle, with flexible space above and below.
QVBoxLayout* pageLayout(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    return layout;
}

// The launch-at-login switch: its label followed by a sliding switch.
class ToggleSwitch final : public QAbstractButton {
public:
    explicit ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + kGap + kTrack.width(),
                std::max(metrics.height(), kTrack.height())};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track(width() - kTrack.width(), (height() - kTrack.height()) / 2.0,
                           kTrack.width(), kTrack.height());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        painter.drawText(QRectF(0, 0, track.left() - kGap, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text());
        painter.setPen(Qt::NoPen);
        QColor off = kGray;
        off.setAlphaF(0.45f);
        painter.setBrush(isChecked() ? accentColor(palette()) : off);
        painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        const double knob = track.height() - 4;
        const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    }

private:
    static constexpr int kGap = 8;
    static constexpr QSize kTrack{32, 18};
};

} // namespace

OnboardingView::OnboardingView(UserDefaults* defaults, LocationProvider* location,
                               CalendarStore* calendar, CameraDevice* camera, LoginItem* loginItem,
                               Workspace* workspace, std::function<void()> onComplete,
                               std::function<QString()> calendarAccessProblem,
                               std::function<bool()> trayAvailable, QWidget* parent)
    : QWidget(parent), m_defaults(defaults), m_location(location), m_calendar(calendar),
      m_camera(camera), m_loginItem(loginItem), m_workspace(workspace),
      m_onComplete(std::move(onComplete)),
      m_calendarAccessProblem(std::move(calendarAccessProblem)),
      m_trayAvailable(std::move(trayAvailable)),
      m_locationStatusText(locationStatusText(location->authorizationStatus())),
      m_cameraStatusText(cameraStatusText(*camera)) {
    readCalendarStatus();
    // The store may learn its status only later (a calendar reader that
    // cannot be loaded): the page follows it.
    connect(m_calendar, &CalendarStore::authorizationStatusChanged, this, [this] {
        readCalendarStatus();
        refreshPages(static_cast<int>(OnboardingStep::calendar));
    });
    setFixedSize(480, 380);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The progress capsules are painted by the view itself in this band.
    layout->addSpacing(16 + 3);

    m_pageArea = new QWidget(this);
    m_pageArea->installEventFilter(this);
    layout->addWidget(m_pageArea, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(24, 0, 24, 20);
    m_backButton = new QPushButton(QStringLiteral("Back"), this);
    m_skipButton = new QPushButton(QStringLiteral("Skip"), this);
    m_mainButton = new QPushButton(this);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_skipButton->setObjectName(QStringLiteral("skipButton"));
    m_mainButton->setObjectName(QStringLiteral("mainButton"));
    for (QPushButton* plain : {m_backButton, m_skipButton}) {
        plain->setFlat(true);
        setTextColor(plain, secondaryColor(palette()));
    }
    const QColor accent = accentColor(palette());
    // The keyboard's ring is drawn round the button (KeyboardFocus), not by the style.
    m_mainButton->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: %2; border: none;"
                       " border-radius: 6px; padding: 5px 14px; outline: none; }"
                       "QPushButton:pressed { background-color: %3; }")
            .arg(accent.name(), palette().color(QPalette::HighlightedText).name(),
                 accent.darker(120).name()));
    m_mainButton->setDefault(true);
    KeyboardFocus::setFilledWithAccent(m_mainButton);
    for (QPushButton* button : {m_backButton, m_skipButton, m_mainButton}) {
        // Tab reaches them; a click leaves the keyboard where it was.
        button->setFocusPolicy(Qt::TabFocus);
        button->setAutoDefault(true); // Return presses the one holding the keyboard
    }
    KeyboardFocus::install(this);
    // Hidden on the last page, where it keeps its place in the row: not drawn,
    // not read by a screen reader, not reached by Tab, doing nothing.
    QSizePolicy skipPolicy = m_skipButton->sizePolicy();
    skipPolicy.setRetainSizeWhenHidden(true);
    m_skipButton->setSizePolicy(skipPolicy);
    buttons->addWidget(m_backButton);
    buttons->addStretch(1);
    buttons->addWidget(m_skipButton);
    buttons->addWidget(m_mainButton);
    layout->addLayout(buttons);

    connect(m_backButton, &QPushButton::clicked, this, &OnboardingView::back);
    connect(m_skipButton, &QPushButton::clicked, this, &OnboardingView::skip);
    connect(m_mainButton, &QPushButton::clicked, this, &OnboardingView::advance);

    m_transition = new QVariantAnimation(this);
    m_transition->setStartValue(0.0);
    m_transition->setEndValue(1.0);
    m_transition->setDuration(kTransitionMs);
    QEasingCurve easeInOut(QEasingCurve::BezierSpline);
    easeInOut.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_transition->setEasingCurve(easeInOut);
    connect(m_transition, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setTransitionProgress(value.toDouble()); });
    connect(m_transition, &QVariantAnimation::finished, this, &OnboardingView::endTransition);

    m_page = buildPage(m_currentStep);
    placePages();
    updateButtons();
}

OnboardingView::~OnboardingView() = default;

// MARK: - Walking through the pages

void OnboardingView::back() {
    if (m_currentStep >= 1 && m_currentStep < kLastStep)
        goToStep(m_currentStep - 1);
}

void OnboardingView::skip() {
    // Inert on the last page, where the button is only transparent.
    if (m_currentStep != 0 && m_currentStep < kLastStep)
        goToStep(m_currentStep + 1);
}

void OnboardingView::advance() {
    if (m_currentStep == kLastStep) {
        if (m_onComplete)
            m_onComplete();
        return;
    }
    goToStep(m_currentStep + 1);
}

// Every change of page replaces the page: the new one comes in from the
// trailing edge while fading in, the old one leaves towards the leading edge
// while fading out, in either direction.
void OnboardingView::goToStep(int step) {
    if (m_transition->state() == QAbstractAnimation::Running) {
        m_transition->stop();
        setTransitionProgress(1);
        endTransition();
    }
    m_previousStep = m_currentStep;
    m_outgoingStep = m_currentStep;
    m_outgoingPage = m_page;
    m_currentStep = step;
    // The keyboard does not leave with the page.
    if (m_outgoingPage && m_outgoingPage->isAncestorOf(QApplication::focusWidget()))
        m_mainButton->setFocus(Qt::OtherFocusReason);
    m_page = buildPage(step);
    for (QWidget* page : {m_outgoingPage.data(), m_page.data()}) {
        if (page)
            page->setGraphicsEffect(new QGraphicsOpacityEffect(page));
    }
    updateButtons();
    setTransitionProgress(0);
    m_transition->start();
}

void OnboardingView::setTransitionProgress(double progress) {
    m_progress = SafeNumber::clamp(progress, 0, 1, 1);
    placePages();
    update(QRect(0, 0, width(), 16 + 3));
}

void OnboardingView::endTransition() {
    m_progress = 1;
    if (m_outgoingPage) {
        m_outgoingPage->hide();
        m_outgoingPage->deleteLater();
        m_outgoingPage = nullptr;
    }
    if (m_page)
        m_page->setGraphicsEffect(nullptr); // crisp text once it stands still
    m_previousStep = m_currentStep;
    placePages();
    update();
}

void OnboardingView::placePages() {
    const QSize size = m_pageArea->size();
    const int travel = SafeNumber::roundToInt(size.width() * m_progress, size.width());
    if (m_page) {
        m_page->setGeometry(QRect(QPoint(size.width() - travel, 0), size));
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_page->graphicsEffect()))
            effect->setOpacity(m_progress);
    }
    if (m_outgoingPage) {
        m_outgoingPage->setGeometry(QRect(QPoint(-travel, 0), size));
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_outgoingPage->graphicsEffect()))
            effect->setOpacity(1 - m_progress);
    }
}

void OnboardingView::updateButtons() {
    m_backButton->setVisible(m_currentStep >= 1 && m_currentStep < kLastStep);
    const bool skipShown =
        stepAt(m_currentStep) != OnboardingStep::welcome && m_currentStep < kLastStep;
    // Leaving with the keyboard, Skip hands it to the button beside it.
    if (!skipShown && m_skipButton->hasFocus())
        m_mainButton->setFocus(Qt::TabFocusReason);
    m_skipButton->setVisible(skipShown);
    m_mainButton->setText(m_currentStep == kLastStep ? QStringLiteral("Finish Setup")
                          : m_currentStep == 0       ? QStringLiteral("Get Started")
                                                     : QStringLiteral("Next"));
    updateTabOrder();
}

void OnboardingView::updateTabOrder() {
    // The page's controls top to bottom, then Back, Skip and the main button.
    QList<QWidget*> chain;
    if (m_page) {
        for (QAbstractButton* control : m_page->findChildren<QAbstractButton*>()) {
            control->setFocusPolicy(Qt::TabFocus);
            chain.append(control);
        }
    }
    chain << m_backButton << m_skipButton << m_mainButton;
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

bool OnboardingView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pageArea && event->type() == QEvent::Resize)
        placePages();
    return QWidget::eventFilter(watched, event);
}

void OnboardingView::paintEvent(QPaintEvent*) {
    // One capsule per page; those up to the current page in the accent colour.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor filled = accentColor(palette());
    QColor empty = kGray;
    empty.setAlphaF(0.3f);
    const double spacing = 4;
    const double left = 24;
    const double capsule = (width() - 2 * left - spacing * (stepCount - 1)) / stepCount;
    for (int i = 0; i < stepCount; ++i) {
        const QColor before = i <= m_previousStep ? filled : empty;
        const QColor after = i <= m_currentStep ? filled : empty;
        painter.setBrush(before == after ? after : mix(before, after, m_progress));
        const QRectF rect(left + i * (capsule + spacing), 16, capsule, 3);
        painter.drawRoundedRect(rect, 1.5, 1.5);
    }
}

// MARK: - Pages

QWidget* OnboardingView::buildPage(int step) {
    QWidget* page = nullptr;
    switch (stepAt(step)) {
    case OnboardingStep::welcome:
        page = buildWelcomePage();
        break;
    case OnboardingStep::location:
    case OnboardingStep::calendar:
    case OnboardingStep::camera:
    case OnboardingStep::automation:
        page = buildPermissionPage(step);
        break;
    case OnboardingStep::launchAtLogin:
        page = buildLaunchAtLoginPage();
        break;
    case OnboardingStep::done:
        page = buildDonePage();
        break;
    }
    refreshPage(page, step);
    page->show();
    return page;
}

QWidget* OnboardingView::buildWelcomePage() {
    auto* page = new QWidget(m_pageArea);
    QVBoxLayout* layout = pageLayout(page);
    const QColor secondary = secondaryColor(palette());
    layout->addStretch(1);
    layout->addWidget(symbolLabel(page, QStringLiteral("rectangle.topthird.inset.filled"), 48,
                                  accentColor(palette())),
                      0, Qt::AlignHCenter);
    layout->addWidget(textLabel(page, QStringLiteral("Welcome to Tarvelo"), 22, QFont::Bold,
                                palette().color(QPalette::WindowText),
                                QStringLiteral("titleLabel")),
                      0, Qt::AlignHCenter);
    layout->addWidget(
        textLabel(page,
                  QStringLiteral("Transform the top of your screen into a powerful control "
                                 "center with media controls, weather, calendar, file shelf, "
                                 "and more."),
                  13, QFont::Normal, secondary, QStringLiteral("descriptionLabel"), 360),
        0, Qt::AlignHCenter);
    layout->addWidget(
        textLabel(
            page,
            QStringLiteral("Let's set up a few permissions so everything works out of the box."),
            12, QFont::Normal, secondary, QStringLiteral("noteLabel"), 320),
        0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

QWidget* OnboardingView::buildPermissionPage(int step) {
    const PermissionContent content = permissionContent(stepAt(step));
    auto* page = new QWidget(m_pageArea);
    QVBoxLayout* layout = pageLayout(page);
    layout->addStretch(1);
    layout->addWidget(symbolLabel(page, QString::fromLatin1(content.icon), 36, content.color), 0,
                      Qt::AlignHCenter);
    layout->addWidget(textLabel(page, QString::fromUtf8(content.title), 18, QFont::DemiBold,
                                palette().color(QPalette::WindowText),
                                QStringLiteral("titleLabel")),
                      0, Qt::AlignHCenter);
    layout->addWidget(textLabel(page, QString::fromUtf8(content.description), 13, QFont::Normal,
                                secondaryColor(palette()), QStringLiteral("descriptionLabel"), 360),
                      0, Qt::AlignHCenter);

    auto* button = new QPushButton(page);
    button->setObjectName(QStringLiteral("requestButton"));
    button->setText(QString::fromUtf8(content.buttonTitle));
    button->setIcon(
        Symbols::icon(QString::fromLatin1(content.icon), palette().color(QPalette::ButtonText)));
    button->setIconSize(QSize(12, 12));
    button->setMinimumHeight(30);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    switch (stepAt(step)) {
    case OnboardingStep::location:
        connect(button, &QPushButton::clicked, this, &OnboardingView::requestLocationPermission);
        break;
    case OnboardingStep::calendar:
        connect(button, &QPushButton::clicked, this, &OnboardingView::requestCalendarPermission);
        break;
    case OnboardingStep::camera:
        connect(button, &QPushButton::clicked, this, &OnboardingView::requestCameraPermission);
        break;
    default:
        break; // the automation page has nothing to ask for
    }

    // A status can name a folder: it wraps rather than widen the page.
    layout->addWidget(textLabel(page, QString(), 11, QFont::Normal, secondaryColor(palette()),
                                QStringLiteral("statusLabel"), kStatusWidth),
                      0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

QWidget* OnboardingView::buildLaunchAtLoginPage() {
    auto* page = new QWidget(m_pageArea);
    QVBoxLayout* layout = pageLayout(page);
    layout->addStretch(1);
    layout->addWidget(symbolLabel(page, QStringLiteral("arrow.right.circle.fill"), 36, kOrange), 0,
                      Qt::AlignHCenter);
    layout->addWidget(textLabel(page, QStringLiteral("Launch at Login"), 18, QFont::DemiBold,
                                palette().color(QPalette::WindowText),
                                QStringLiteral("titleLabel")),
                      0, Qt::AlignHCenter);
    layout->addWidget(
        textLabel(page,
                  QStringLiteral("Tarvelo is a productivity tool that works best when it's "
                                 "always available. Enable launch at login so it starts "
                                 "automatically when you log in."),
                  13, QFont::Normal, secondaryColor(palette()), QStringLiteral("descriptionLabel"),
                  360),
        0, Qt::AlignHCenter);

    auto* toggle = new ToggleSwitch(page);
    toggle->setObjectName(QStringLiteral("launchAtLoginSwitch"));
    // Read by what it switches, with its position as its checked state; the
    // text beside it only restates the position.
    toggle->setAccessibleName(QStringLiteral("Launch at Login"));
    toggle->setFont(fontOf(page, 13));
    // The position the page opens with is set by refreshPage(), before the
    // user can change it, without counting as a change.
    connect(toggle, &QAbstractButton::toggled, this, &OnboardingView::launchAtLoginToggled);
    layout->addWidget(toggle, 0, Qt::AlignHCenter);

    // A status can name a folder: it wraps rather than widen the page.
    layout->addWidget(textLabel(page, QString(), 11, QFont::Normal, secondaryColor(palette()),
                                QStringLiteral("statusLabel"), kStatusWidth),
                      0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

QWidget* OnboardingView::buildDonePage() {
    auto* page = new QWidget(m_pageArea);
    QVBoxLayout* layout = pageLayout(page);
    layout->addStretch(1);
    layout->addWidget(symbolLabel(page, QStringLiteral("checkmark.circle.fill"), 48, kGreen), 0,
                      Qt::AlignHCenter);
    layout->addWidget(textLabel(page, QStringLiteral("You're All Set!"), 22, QFont::Bold,
                                palette().color(QPalette::WindowText),
                                QStringLiteral("titleLabel")),
                      0, Qt::AlignHCenter);
    layout->addWidget(
        textLabel(page,
                  QStringLiteral("Tarvelo is ready to use. Hover over the notch to see your "
                                 "widgets, or pull down to expand the full panel."),
                  13, QFont::Normal, secondaryColor(palette()), QStringLiteral("descriptionLabel"),
                  360),
        0, Qt::AlignHCenter);

    auto* tips = new QWidget(page);
    tips->setObjectName(QStringLiteral("tips"));
    auto* tipsLayout = new QVBoxLayout(tips);
    tipsLayout->setContentsMargins(0, 8, 0, 0);
    tipsLayout->setSpacing(8);
    // The status menu is in the tray, or, on a desktop without one, on the
    // notch's right-click.
    const bool tray =
        m_trayAvailable ? m_trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
    const struct {
        const char* icon;
        const char* text;
    } rows[] = {
        {"hand.point.up.fill", "Hover the notch to see quick widgets"},
        {"hand.draw.fill", "Swipe down to expand the full panel"},
        {"gearshape.fill", tray ? "Right-click the tray icon for settings"
                                : "Right-click the notch for settings and to quit"},
    };
    for (const auto& row : rows) {
        auto* tip = new QHBoxLayout;
        tip->setSpacing(8);
        auto* symbol = symbolLabel(tips, QString::fromLatin1(row.icon), 12, accentColor(palette()),
                                   QStringLiteral("tipSymbol"));
        // The symbol keeps its size, centred in a 20 pt column.
        auto* column = new QWidget(tips);
        column->setFixedWidth(20);
        auto* columnLayout = new QHBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        symbol->setParent(column);
        columnLayout->addWidget(symbol, 0, Qt::AlignCenter);
        tip->addWidget(column);
        QLabel* text = textLabel(tips, QString::fromUtf8(row.text), 12, QFont::Normal,
                                 palette().color(QPalette::WindowText), QStringLiteral("tipText"));
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        tip->addWidget(text);
        tip->addStretch(1);
        tipsLayout->addLayout(tip);
    }
    layout->addWidget(tips, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

void OnboardingView::refreshPage(QWidget* page, int step) {
    if (!page)
        return;
    auto* symbol = page->findChild<QLabel*>(QStringLiteral("symbolLabel"));
    auto* status = page->findChild<QLabel*>(QStringLiteral("statusLabel"));
    const OnboardingStep which = stepAt(step);
    switch (which) {
    case OnboardingStep::location:
    case OnboardingStep::calendar:
    case OnboardingStep::camera:
    case OnboardingStep::automation: {
        const QString text = which == OnboardingStep::location   ? m_locationStatusText
                             : which == OnboardingStep::calendar ? m_calendarStatusText
                             : which == OnboardingStep::camera   ? m_cameraStatusText
                                                                 : kAutomationStatus;
        const bool granted = which != OnboardingStep::automation && isGranted(text);
        // Nothing to ask for: no automation permission on Linux, no camera,
        // calendar folders that only the user can put right.
        const bool nothingToAsk = which == OnboardingStep::automation ||
                                  (which == OnboardingStep::camera && text == kNoCamera) ||
                                  (which == OnboardingStep::calendar && m_calendarFolderProblem);
        const PermissionContent content = permissionContent(which);
        setSymbol(symbol,
                  granted ? QStringLiteral("checkmark.circle.fill")
                          : QString::fromLatin1(content.icon),
                  36, granted ? kGreen : content.color);
        if (auto* button = page->findChild<QPushButton*>(QStringLiteral("requestButton")))
            button->setVisible(!granted && !nothingToAsk);
        status->setText(text);
        fitHeightToText(status);
        setTextColor(status, granted ? kGreen : secondaryColor(palette()));
        break;
    }
    case OnboardingStep::launchAtLogin: {
        setSymbol(symbol,
                  m_launchAtLogin ? QStringLiteral("checkmark.circle.fill")
                                  : QStringLiteral("arrow.right.circle.fill"),
                  36, m_launchAtLogin ? kGreen : kOrange);
        if (auto* toggle =
                page->findChild<QAbstractButton*>(QStringLiteral("launchAtLoginSwitch"))) {
            // Following the state is not a change of the user's: blocked, the
            // switch does not report it as one.
            const QSignalBlocker blocker(toggle);
            toggle->setChecked(m_launchAtLogin);
            toggle->setText(m_launchAtLogin ? QStringLiteral("Launches at Login")
                                            : QStringLiteral("Off"));
            toggle->updateGeometry();
        }
        status->setText(m_launchAtLogin ? QStringLiteral("Tarvelo will start automatically")
                                        : QStringLiteral("You can change this later in Settings"));
        fitHeightToText(status);
        setTextColor(status, m_launchAtLogin ? kGreen : secondaryColor(palette()));
        break;
    }
    case OnboardingStep::welcome:
    case OnboardingStep::done:
        break;
    }
}

void OnboardingView::refreshPages(int step) {
    if (m_currentStep == step)
        refreshPage(m_page, step);
    if (m_outgoingPage && m_outgoingStep == step)
        refreshPage(m_outgoingPage, step);
}

// MARK: - Requests

void OnboardingView::requestLocationPermission() {
    // Listens from the first request on; only answers to a request count.
    if (!m_listeningToLocation) {
        m_listeningToLocation = true;
        connect(m_location, &LocationProvider::authorizationChanged, this, [this] {
            const auto status = m_location->authorizationStatus();
            if (status == LocationProvider::AuthorizationStatus::notDetermined)
                return;
            m_locationStatusText = locationStatusText(status);
            refreshPages(static_cast<int>(OnboardingStep::location));
        });
    }
    m_location->requestWhenInUseAuthorization();
}

void OnboardingView::requestCalendarPermission() {
    // Only the answer to the latest request is shown; the view may be gone by
    // the time an answer arrives.
    const quint64 request = ++m_calendarRequest;
    QPointer<OnboardingView> self(this);
    m_calendar->requestFullAccess([self, request] {
        if (!self || request != self->m_calendarRequest)
            return;
        self->readCalendarStatus();
        self->refreshPages(static_cast<int>(OnboardingStep::calendar));
    });
}

void OnboardingView::readCalendarStatus() {
    const CalendarStore::AuthorizationStatus status = m_calendar->authorizationStatus();
    m_calendarStatusText = calendarStatusText(status);
    m_calendarFolderProblem = false;
    // Nothing is granted on Linux: a refusal is a folder that cannot be read.
    if ((status == CalendarStore::AuthorizationStatus::denied ||
         status == CalendarStore::AuthorizationStatus::restricted) &&
        m_calendarAccessProblem) {
        const QString problem = m_calendarAccessProblem();
        if (!problem.isEmpty()) {
            m_calendarStatusText = problem;
            m_calendarFolderProblem = true;
        }
    }
}

void OnboardingView::requestCameraPermission() {
    // The granted flag is not used: the status is read again.
    const quint64 request = ++m_cameraRequest;
    QPointer<OnboardingView> self(this);
    m_camera->requestAccess([self, request](bool) {
        if (!self || request != self->m_cameraRequest)
            return;
        self->m_cameraStatusText = cameraStatusText(*self->m_camera);
        self->refreshPages(static_cast<int>(OnboardingStep::camera));
    });
}

void OnboardingView::launchAtLoginToggled(bool on) {
    m_launchAtLogin = on;
    refreshPages(static_cast<int>(OnboardingStep::launchAtLogin));
    updateLaunchAtLogin(on);
}

void OnboardingView::updateLaunchAtLogin(bool enabled) {
    const bool done = enabled ? m_loginItem->registerItem() : m_loginItem->unregisterItem();
    if (done) {
        m_defaults->setBool(QStringLiteral("launchAtLogin"), enabled);
        return;
    }
    // The switch goes back, and nothing is written or shown. Putting it back is
    // not a choice of the user's: were it taken for one, it would issue the
    // opposite call, and with both calls failing the switch would flip back and
    // forth without end. refreshPage() sets the switch with its signals blocked.
    m_launchAtLogin = !enabled;
    refreshPages(static_cast<int>(OnboardingStep::launchAtLogin));
}
