/*
 * Builds the mirror panel as two stacked pages, the camera preview and the access notice, and
 * keeps them in step with the MirrorManager through its change signals. syncPage picks the page
 * and the notice texts, syncFrame feeds the latest frame and the waiting and failure overlays, and
 * syncMirrorButton sets the corner button. Showing the panel records the manager in m_shownFor,
 * counts it in a process-wide table and posts a low-priority event whose handler starts the
 * session. Hiding or destroying the panel goes through leaveScreen, which lowers that count and
 * stops the session only when it reaches zero. The helper widgets FrameView, Spinner and
 * RoundSymbolButton exist only inside this file.
 */
#include "features/mirror/MirrorExpandedView.h"

#include "extensions/NotchColors.h"
#include "features/mirror/MirrorManager.h"
#include "platform/Workspace.h"
#include "support/Symbols.h"
#include "ui/Accessibility.h"
#include "ui/Fonts.h"
#include "ui/Labels.h"
#include "ui/PlateButton.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHash>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Symbol names for the corner button, chosen by syncMirrorButton from isMirrored.
const QString kMirroredSymbol =
    QStringLiteral("arrow.left.and.right.righttriangle.left.righttriangle.right.fill");
const QString kUnmirroredSymbol =
    QStringLiteral("arrow.left.and.right.righttriangle.left.righttriangle.right");

// Radius of the rounded clip that FrameView draws the camera picture in.
constexpr double kFrameCornerRadius = 8;

// How many mirror panels of each manager are on screen. A panel that fades
// out while a new one comes in (the notch collapsed and expanded again at
// once) must not stop the capture the new one shows.
QHash<const MirrorManager*, int>& panelsOnScreen() {
    // A function-local static shared by every panel in the process, keyed by manager address;
    // leaveScreen removes an entry once its count falls to zero, so the table holds only managers
    // with a panel on screen.
    static QHash<const MirrorManager*, int> counts;
    return counts;
}
// Gap between the corner button and the frame's right and bottom edges.
constexpr int kButtonMargin = 8;

// Posted at low priority when the panel appears: it comes after the paint
// that the appearance asked for.
QEvent::Type startCaptureEvent() {
    // Registered on the first call only; later calls return the same type, which is how event()
    // recognises the posted start.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

using Fonts::systemFont;

QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    QLabel* label = Labels::text(QString(), font, color, parent);
    label->setText(text);
    return label;
}

// The camera picture, filling the widget with its aspect ratio kept (what
// overflows is cut), clipped to a rounded rectangle and flipped left to right
// about the centre while mirrored.
class FrameView final : public QWidget {
public:
    explicit FrameView(QWidget* parent) : QWidget(parent) {
        // Expanding both ways so the picture takes all the room the page layout gives it.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        Accessibility::describe(this, {.role = QAccessible::Graphic,
                                       .name = [] { return QStringLiteral("Camera picture"); },
                                       .hasChildren = true});
    }

    // Stores the frame and the flip, then schedules a repaint; a null image makes paintEvent draw
    // nothing.
    void setFrame(const QImage& frame, bool mirrored) {
        m_frame = frame;
        m_mirrored = mirrored;
        update();
    }
    // Kept in the bottom-right corner.
    void setCornerWidget(QWidget* corner) { m_corner = corner; }

protected:
    // Placement happens only here, so the corner widget is positioned once the frame gets a size
    // from its layout.
    void resizeEvent(QResizeEvent*) override { placeCorner(); }

    void paintEvent(QPaintEvent*) override {
        // Nothing to draw without a frame, and a zero-size widget has no area to fill.
        if (m_frame.isNull() || width() <= 0 || height() <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // The rounded clip is set before the flip, so it follows the widget rect whichever way the
        // picture faces.
        const QRectF bounds = rect();
        QPainterPath clip;
        clip.addRoundedRect(bounds, kFrameCornerRadius, kFrameCornerRadius);
        painter.setClipPath(clip);
        // Translating by the width and then scaling x by -1 maps x to width - x, a mirror about
        // the vertical centre line.
        if (m_mirrored) {
            painter.translate(bounds.width(), 0);
            painter.scale(-1, 1);
        }
        // Cover scaling: the larger ratio makes the image fill both dimensions. A 1280x720 frame
        // in a 300x300 view gives ratios 0.234 and 0.417, so scale 0.417, drawn 533x300, left edge
        // at about -117, and about 117 pixels are cut off on each side.
        const double scale =
            std::max(bounds.width() / m_frame.width(), bounds.height() / m_frame.height());
        const QSizeF drawn(m_frame.width() * scale, m_frame.height() * scale);
        const QRectF target((bounds.width() - drawn.width()) / 2,
                            (bounds.height() - drawn.height()) / 2, drawn.width(), drawn.height());
        painter.drawImage(target, m_frame);
    }

private:
    void placeCorner() {
        if (!m_corner)
            return;
        // The corner widget keeps its size hint; raise() keeps it above the waiting and failure
        // overlays that share its parent.
        const QSize size = m_corner->sizeHint();
        m_corner->setGeometry(width() - kButtonMargin - size.width(),
                              height() - kButtonMargin - size.height(), size.width(),
                              size.height());
        m_corner->raise();
    }

    QImage m_frame;
    // syncFrame sets the real value from the manager right after construction.
    bool m_mirrored = true;
    QWidget* m_corner = nullptr;
};

// An indeterminate spinner: twelve spokes whose brightness turns around,
// animated only while it is visible.
class Spinner final : public QWidget {
public:
    static constexpr int side = 26; // the regular spinner at 0.8 of its size

    explicit Spinner(QWidget* parent) : QWidget(parent), m_turn(new QTimer(this)) {
        setFixedSize(side, side);
        // One spoke on at each tick: a full turn a second.
        m_turn->setInterval(1000 / kSpokes);
        connect(m_turn, &QTimer::timeout, this, [this] {
            // Wraps from 11 back to 0.
            m_step = (m_step + 1) % kSpokes;
            update();
        });
    }

protected:
    // The timer runs only while the spinner is shown, so a hidden spinner takes no ticks.
    void showEvent(QShowEvent*) override { m_turn->start(); }
    void hideEvent(QHideEvent*) override { m_turn->stop(); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.translate(width() / 2.0, height() / 2.0);
        // Each spoke runs from half the radius out to the rim less one pen width; with side 26
        // that is 6.5 to about 10.6, and the round cap of about 1.2 still ends inside 13.
        const double outer = side / 2.0;
        QPen pen(NotchColors::secondary());
        pen.setWidthF(side / 11.0);
        pen.setCapStyle(Qt::RoundCap);
        for (int i = 0; i < kSpokes; ++i) {
            // The spoke at m_step is the brightest; the ones behind it fade.
            const int age = (m_step - i + kSpokes) % kSpokes;
            QColor color = NotchColors::secondary();
            // Alpha falls linearly from 1 at age 0 to 0.25 at age 11; age 4 gives 1 - 0.75 * 4 /
            // 11, about 0.73.
            color.setAlphaF(1.0 - 0.75 * age / (kSpokes - 1));
            pen.setColor(color);
            painter.setPen(pen);
            // save and restore make each rotation start from the centred frame rather than add to
            // the previous spoke's.
            painter.save();
            painter.rotate(360.0 * i / kSpokes);
            painter.drawLine(QPointF(0, -outer * 0.5), QPointF(0, -outer + pen.widthF()));
            painter.restore();
        }
    }

private:
    static constexpr int kSpokes = 12;
    QTimer* m_turn;
    int m_step = 0;
};

// A symbol of 12 points in white (its icon) on a black circle at half
// opacity, with 6 points around the symbol.
class RoundSymbolButton final : public QAbstractButton {
public:
    static constexpr int symbolSize = 12;
    static constexpr int padding = 6;

    explicit RoundSymbolButton(QWidget* parent) : QAbstractButton(parent) {
        // Reachable with Tab, not focused by clicking.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::ArrowCursor);
        // Fixed at 24x24: the 12-point symbol plus 6 on each side.
        setFixedSize(sizeHint());
    }

    void setSymbol(const QString& symbol) {
        setIcon(Symbols::icon(symbol, Qt::white));
        update();
    }

    QSize sizeHint() const override { return {symbolSize + 2 * padding, symbolSize + 2 * padding}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QColor fill(Qt::black);
        fill.setAlphaF(0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // The ellipse fills the whole 24x24 rect, a circle; the icon is painted by hand into the
        // 12x12 box inset by the padding.
        painter.drawEllipse(QRectF(rect()));
        const QRectF box(padding, padding, symbolSize, symbolSize);
        icon().paint(&painter, box.toRect());
    }
};

} // namespace

MirrorExpandedView::MirrorExpandedView(MirrorManager* manager, Workspace* workspace,
                                       QWidget* parent)
    : QWidget(parent), m_manager(manager), m_workspace(workspace) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // One of the two pages is shown; the hidden one takes no room.
    auto* pages = new QVBoxLayout(this);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(0);
    // Both pages are built before the first sync calls, which write into their widgets.
    m_cameraPreview = makeCameraPreview();
    m_permissionView = makePermissionView();
    pages->addWidget(m_cameraPreview);
    pages->addWidget(m_permissionView);

    // Camera presence, access and a pending access answer decide the page; frame, failure and
    // mirroring decide the preview's contents.
    connect(m_manager, &MirrorManager::hasPermissionChanged, this, &MirrorExpandedView::syncPage);
    connect(m_manager, &MirrorManager::hasCameraChanged, this, &MirrorExpandedView::syncPage);
    connect(m_manager, &MirrorManager::isAwaitingAccessChanged, this,
            &MirrorExpandedView::syncPage);
    connect(m_manager, &MirrorManager::latestFrameChanged, this, &MirrorExpandedView::syncFrame);
    connect(m_manager, &MirrorManager::hasCaptureFailedChanged, this,
            &MirrorExpandedView::syncFrame);
    // Mirroring changes both the drawn picture and the button's symbol and name.
    connect(m_manager, &MirrorManager::isMirroredChanged, this, [this] {
        syncFrame();
        syncMirrorButton();
    });
    // Brings the panel to the manager's current state before any signal arrives.
    syncPage();
    syncFrame();
    syncMirrorButton();
}

MirrorExpandedView::~MirrorExpandedView() {
    // Releases this panel's count, stopping the session if it was the last one; after a hideEvent
    // this returns at once because m_shownFor is already cleared.
    leaveScreen();
}

QWidget* MirrorExpandedView::makeCameraPreview() {
    auto* preview = new FrameView(this);
    preview->setObjectName(QStringLiteral("cameraPreview"));

    // Both overlays are children of the preview and fill it through its layout; syncFrame shows at
    // most one of them.
    m_waiting = new QWidget(preview);
    m_waiting->setObjectName(QStringLiteral("waiting"));
    auto* column = new QVBoxLayout(m_waiting);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addStretch(1);
    column->addWidget(new Spinner(m_waiting), 0, Qt::AlignHCenter);
    auto* text = textLabel(QStringLiteral("Starting camera..."), systemFont(11),
                           NotchColors::secondary(), m_waiting);
    text->setObjectName(QStringLiteral("waitingText"));
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // A capture that failed: said so, with a way to start it again.
    m_failure = new QWidget(preview);
    m_failure->setObjectName(QStringLiteral("captureFailure"));
    auto* failure = new QVBoxLayout(m_failure);
    failure->setContentsMargins(0, 0, 0, 0);
    failure->setSpacing(8);
    failure->addStretch(1);
    auto* title = textLabel(QStringLiteral("Camera Unavailable"), systemFont(14, QFont::DemiBold),
                            Qt::white, m_failure);
    title->setObjectName(QStringLiteral("failureTitle"));
    failure->addWidget(title, 0, Qt::AlignHCenter);
    auto* reason = textLabel(QStringLiteral("The camera stopped or could not be started."),
                             systemFont(12), NotchColors::secondary(), m_failure);
    reason->setObjectName(QStringLiteral("failureText"));
    reason->setAlignment(Qt::AlignHCenter);
    reason->setWordWrap(true);
    failure->addWidget(reason);
    QPushButton* retry =
        PlateButton::make(QStringLiteral("Try Again"), QStringLiteral("retryButton"), m_failure);
    Accessibility::setName(retry, QStringLiteral("Try again to start the camera"));
    connect(retry, &QPushButton::clicked, this, [this] {
        // Ignored once the panel has left the screen, so a late click cannot start a capture that
        // no panel counts.
        if (!m_manager || !m_shownFor)
            return;
        m_manager->startSession();
        // The page is re-synced straight away rather than waiting for a change signal.
        syncPage();
    });
    failure->addWidget(retry, 0, Qt::AlignHCenter);
    failure->addStretch(1);

    auto* fill = new QVBoxLayout(preview);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(m_waiting);
    fill->addWidget(m_failure);

    // FrameView keeps this button in its bottom-right corner.
    auto* button = new RoundSymbolButton(preview);
    button->setObjectName(QStringLiteral("mirrorButton"));
    connect(button, &QAbstractButton::clicked, this, [this] {
        // Only flips the manager's setting; the picture and the button follow through
        // isMirroredChanged.
        if (m_manager)
            m_manager->setIsMirrored(!m_manager->isMirrored());
    });
    preview->setCornerWidget(button);
    m_mirrorButton = button;
    return preview;
}

QWidget* MirrorExpandedView::makePermissionView() {
    auto* notice = new QWidget(this);
    notice->setObjectName(QStringLiteral("permissionView"));
    auto* column = new QVBoxLayout(notice);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addStretch(1);

    auto* symbol = new QLabel(notice);
    symbol->setObjectName(QStringLiteral("symbol"));
    // The collapsed widget's symbol, at 28 points in the tertiary colour.
    symbol->setPixmap(Symbols::pixmap(QStringLiteral("person.crop.square"), QSize(28, 28),
                                      NotchColors::tertiary(), devicePixelRatioF()));
    column->addWidget(symbol, 0, Qt::AlignHCenter);

    // The texts follow the manager (syncPage): access, or no camera at all.
    m_noticeTitle = textLabel(QString(), systemFont(14, QFont::DemiBold), Qt::white, notice);
    m_noticeTitle->setObjectName(QStringLiteral("noticeTitle"));
    column->addWidget(m_noticeTitle, 0, Qt::AlignHCenter);

    m_noticeText = textLabel(QString(), systemFont(12), NotchColors::secondary(), notice);
    m_noticeText->setObjectName(QStringLiteral("noticeText"));
    m_noticeText->setAlignment(Qt::AlignHCenter);
    m_noticeText->setWordWrap(true);
    column->addWidget(m_noticeText);

    QPushButton* open = PlateButton::make(QStringLiteral("Open System Settings"),
                                          QStringLiteral("openSettingsButton"), notice);
    // Opens the camera pane of the system settings; nothing happens without a workspace.
    connect(open, &QPushButton::clicked, this, [this] {
        if (m_workspace)
            m_workspace->openSettingsPane(Workspace::SettingsPane::camera);
    });
    column->addWidget(open, 0, Qt::AlignHCenter);
    m_openSettingsButton = open;
    column->addStretch(1);
    return notice;
}

bool MirrorExpandedView::event(QEvent* event) {
    // Only the posted start event is handled here; it is always reported as handled.
    if (event->type() != startCaptureEvent())
        return QWidget::event(event);
    // Gone from the screen meanwhile: nothing to start.
    if (std::exchange(m_startPending, false) && m_shownFor && m_manager) {
        m_manager->startSession();
        syncPage();
    }
    return true;
}

void MirrorExpandedView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A second show while already counted, or a show without a manager, neither counts again nor
    // posts another start.
    if (m_shownFor || !m_manager)
        return;
    m_shownFor = m_manager;
    // Counted before the start is posted, so another panel of the same manager hiding meanwhile
    // sees a count above zero and leaves the session running.
    ++panelsOnScreen()[m_shownFor];
    // Set before syncPage so the spinner page shows, not the access notice, while the start is
    // queued (given a camera).
    m_startPending = true;
    syncPage();
    // Low priority puts the start behind the paint that the show asked for.
    QCoreApplication::postEvent(this, new QEvent(startCaptureEvent()), Qt::LowEventPriority);
}

void MirrorExpandedView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    leaveScreen();
}

void MirrorExpandedView::leaveScreen() {
    // Cancels a queued start, which event() then drops.
    m_startPending = false;
    // Clearing m_shownFor first makes a second call, such as hide then destroy, return without
    // touching the count.
    const MirrorManager* manager = std::exchange(m_shownFor, nullptr);
    if (!manager)
        return;
    auto& counts = panelsOnScreen();
    // Two panels shown give a count of 2; the first to leave brings it to 1 and returns, the
    // second brings it to 0, removes the entry and stops the session.
    if (--counts[manager] > 0)
        return;
    counts.remove(manager);
    // m_manager is a QPointer, so a destroyed manager is not called, while the entry is still
    // removed by its saved address.
    if (m_manager)
        m_manager->stopSession();
}

void MirrorExpandedView::syncPage() {
    const bool present = m_manager->hasCamera();
    // granted needs a camera, so a machine without one always lands on the notice page.
    const bool granted = present && m_manager->hasPermission();
    // While the camera is being started the spinner shows, not a notice that
    // may not hold.
    const bool starting = present && (m_startPending || m_manager->isAwaitingAccess());
    // Without a camera there is no access to ask for, and nothing to open.
    m_noticeTitle->setText(present ? QStringLiteral("Camera Access Required")
                                   : QStringLiteral("No camera detected"));
    m_noticeText->setText(present ? QStringLiteral("Grant camera access to use the Mirror widget.")
                                  : QStringLiteral("Connect a camera to use the Mirror widget."));
    m_openSettingsButton->setVisible(present);
    // The two visibilities are complementary: the preview while access is granted or a start is
    // under way, otherwise the notice.
    m_permissionView->setVisible(!granted && !starting);
    m_cameraPreview->setVisible(granted || starting);
}

void MirrorExpandedView::syncFrame() {
    // A null frame keeps the spinner up until the first frame, unless the capture has failed; a
    // failure shows only the failure overlay.
    const QImage& frame = m_manager->latestFrame();
    // m_cameraPreview is always the FrameView made in makeCameraPreview, which is what the cast
    // relies on.
    static_cast<FrameView*>(m_cameraPreview)->setFrame(frame, m_manager->isMirrored());
    const bool failed = m_manager->hasCaptureFailed();
    m_waiting->setVisible(frame.isNull() && !failed);
    m_failure->setVisible(failed);
}

void MirrorExpandedView::syncMirrorButton() {
    const bool mirrored = m_manager->isMirrored();
    // m_mirrorButton is always the RoundSymbolButton made in makeCameraPreview.
    static_cast<RoundSymbolButton*>(m_mirrorButton)
        ->setSymbol(mirrored ? kMirroredSymbol : kUnmirroredSymbol);
    const QString action =
        mirrored ? QStringLiteral("Disable mirror") : QStringLiteral("Enable mirror");
    // Tooltip and accessible name both name the action a click performs, not the current state.
    m_mirrorButton->setToolTip(action);
    Accessibility::setName(m_mirrorButton, action);
}
