/*
 * Builds the General settings page as a scrolling column of group boxes, one per build method,
 * called in order from the constructor, with a version line below the scroll form. Switches bound
 * to UserDefaults keys go through keySwitch: it shows the stored value with signals blocked and
 * shows it again on each change of that key, so edits made elsewhere appear without being written
 * back. The update row is redrawn whole by refreshUpdateRow whenever any of six UpdateChecker
 * signals fires; it needs the widgets that buildUpdatesSection stores in members first. Launch at
 * login writes its key, then asks the login item to follow, and writes the opposite value back
 * when the login item refuses.
 */
#include "settings/GeneralSettingsView.h"

#include "features/updatechecker/UpdateChecker.h"
#include "models/NotchState.h"
#include "platform/LoginItem.h"
#include "platform/Workspace.h"
#include "settings/BusyButton.h"
#include "settings/SettingsSlider.h"
#include "settings/SettingsStyle.h"
#include "support/BuildConfig.h"
#include "support/UserDefaults.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// One title width passed with every tuning slider, so all five rows get the same value.
constexpr int kSliderTitleWidth = 110;
// Side given to SettingsStyle::setSymbol for the update row's status symbol.
constexpr int kUpdateSymbolSide = 14;

// One tuning slider: its title, its key, the range and fallback handed to SettingsSlider::forKey,
// and how its value text is formatted.
struct SliderRow {
    const char* title;
    // A reference to one of the class's static inline keys; those live for the whole program, so
    // the table can hold references.
    const QString& key;
    SettingsSlider::Range range;
    // Shown while the key holds no value; these match the values resetDefaults writes (for example
    // 5 and 15 for the sensitivities), so a change to one needs the same change to the other.
    double fallback;
    // Any negative value selects SettingsSlider::wholeNumberText in buildTuningSection; otherwise
    // decimalText with this count and the suffix "s".
    int decimals; // of the value text; -1 for a whole number
    // Width handed on for the value text: 44 for two decimals, 36 for one, 28 for whole numbers.
    int textWidth;
};

// Hover timing and gesture sensitivity, in the order they are shown.
const QList<SliderRow>& sliderRows() {
    // Function-local static, built once on the first call; by then the static inline keys it
    // refers to are already initialised.
    static const QList<SliderRow> rows = {
        {"Hover Delay",
         GeneralSettingsView::hoverActivationDelayKey,
         {0, 0.5, 0.05, 2},
         GeneralSettingsView::defaultHoverActivationDelay,
         2,
         44},
        {"Scroll Sensitivity", GeneralSettingsView::scrollSensitivityKey, {2, 30, 1, 0}, 5, -1, 28},
        {"Swipe Sensitivity",
         GeneralSettingsView::horizontalSwipeSensitivityKey,
         {5, 40, 1, 0},
         15,
         -1,
         28},
        {"Collapse Delay",
         GeneralSettingsView::collapseDebounceIntervalKey,
         {0.05, 0.5, 0.05, 2},
         0.15,
         2,
         44},
        {"Swipe Cooldown", GeneralSettingsView::swipeCooldownKey, {0.1, 1.0, 0.1, 1}, 0.4, 1, 36},
    };
    return rows;
}

// A button centred in a row of the full width.
QPushButton* wideButton(const QString& title, const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(objectName);
    // Keeps a focused button from becoming the default that Enter presses when the page sits in a
    // dialog.
    button->setAutoDefault(false);
    return button;
}

} // namespace

GeneralSettingsView::GeneralSettingsView(const Managers& managers, const SettingsContext& context,
                                         QWidget* parent)
    : QWidget(parent), m_managers(managers), m_context(context) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    QWidget* content = nullptr;
    QVBoxLayout* rows = nullptr;
    // form fills content and rows through its out-parameters, so they stay null until this call;
    // stretch 1 lets the form take the spare height and keeps the version line at the bottom.
    layout->addWidget(SettingsStyle::form(this, &content, &rows), 1);
    rows->addWidget(buildStartupSection(content));
    rows->addWidget(buildBehaviorSection(content));
    rows->addWidget(buildTuningSection(content));
    rows->addWidget(buildUpdatesSection(content));
    rows->addWidget(buildBugReportSection(content));
    rows->addWidget(buildResetSection(content));
    rows->addStretch(1);
    // Runs after every section is added, so it sees each slider inside content.
    SettingsSlider::alignValueColumns(content);

    // Outside the scrolling form, so it stays in view.
    QLabel* version =
        SettingsStyle::label(QStringLiteral("Tarvelo v") + QStringLiteral(TARVELO_VERSION), this);
    version->setObjectName(QStringLiteral("versionLabel"));
    version->setAlignment(Qt::AlignHCenter);
    version->setFont(SettingsStyle::font(this, SettingsStyle::captionPixelSize));
    SettingsStyle::setTextColor(version, SettingsStyle::tertiaryColor(palette()));
    layout->addWidget(version);
}

QCheckBox* GeneralSettingsView::keySwitch(const QString& key, const QString& title, bool fallback,
                                          QWidget* parent) {
    UserDefaults* defaults = m_managers.defaults;
    auto* toggle = new QCheckBox(title, parent);
    toggle->setObjectName(key);
    // The lambda holds copies of the key and fallback, so it can run again from the changed signal
    // long after this call has returned.
    const auto show = [toggle, defaults, key, fallback] {
        // Blocking toggled means showing a stored value never writes the key again or reaches the
        // login item.
        const QSignalBlocker blocker(toggle);
        // An absent value gives the fallback; for example, an unset showInMenuBar shows checked.
        toggle->setChecked(defaults->boolValue(key).value_or(fallback));
    };
    show();
    // toggle is the context object, so the connection ends when the switch is destroyed; every
    // switch sees every changed signal and filters by key.
    connect(defaults, &UserDefaults::changed, toggle, [show, key](const QString& changed) {
        if (changed == key)
            show();
    });
    return toggle;
}

QWidget* GeneralSettingsView::buildStartupSection(QWidget* parent) {
    QGroupBox* box = SettingsStyle::section(QStringLiteral("Startup"), parent);
    QCheckBox* launch = keySwitch(launchAtLoginKey, QStringLiteral("Launch at Login"), false, box);
    // Only the user's own changes reach the login item: the switch follows
    // the key with its signals blocked.
    connect(launch, &QCheckBox::toggled, this, &GeneralSettingsView::launchAtLoginToggled);
    QVBoxLayout* layout = SettingsStyle::sectionLayout(box);
    layout->addWidget(launch);
    UserDefaults* defaults = m_managers.defaults;
    QCheckBox* trayIcon = keySwitch(showInMenuBarKey, QStringLiteral("Show Tray Icon"), true, box);
    // The write fires UserDefaults::changed, which makes the switch show the same value again with
    // signals blocked, so nothing loops.
    connect(trayIcon, &QCheckBox::toggled, defaults,
            [defaults](bool on) { defaults->setBool(showInMenuBarKey, on); });
    layout->addWidget(trayIcon);
    layout->addWidget(SettingsStyle::footer(
        QStringLiteral("The tray icon provides quick access to settings and controls. Without it, "
                       "right-click the notch for Settings."),
        box));
    return box;
}

QWidget* GeneralSettingsView::buildBehaviorSection(QWidget* parent) {
    QGroupBox* box = SettingsStyle::section(QStringLiteral("Behavior"), parent);
    QVBoxLayout* layout = SettingsStyle::sectionLayout(box);
    UserDefaults* defaults = m_managers.defaults;

    NotchState* state = m_managers.notchState;
    // Bound to NotchState rather than to a key, but named after NotchState's key like the other
    // switches.
    auto* clickWidget = new QCheckBox(QStringLiteral("Click Widget Opens Its Panel"), box);
    clickWidget->setObjectName(NotchState::clickWidgetNavigatesToPanelKey);
    clickWidget->setChecked(state->clickWidgetNavigatesToPanel());
    connect(clickWidget, &QCheckBox::toggled, state, &NotchState::setClickWidgetNavigatesToPanel);
    connect(state, &NotchState::clickWidgetNavigatesToPanelChanged, clickWidget,
            [clickWidget](bool on) {
                // Without the blocker, a change coming from NotchState would call its setter again
                // through toggled.
                const QSignalBlocker blocker(clickWidget);
                clickWidget->setChecked(on);
            });
    layout->addWidget(clickWidget);

    // Captures box, layout and defaults by reference; that holds because it is called only within
    // this method.
    const auto addKeySwitch = [&](const QString& key, const char* title, bool fallback) {
        QCheckBox* toggle = keySwitch(key, QString::fromUtf8(title), fallback, box);
        // The inner lambda copies the key, since the connection outlives this call.
        connect(toggle, &QCheckBox::toggled, defaults,
                [defaults, key](bool on) { defaults->setBool(key, on); });
        layout->addWidget(toggle);
    };
    addKeySwitch(todoSwipeActionsEnabledKey, "Todo Swipe Actions", true);
    addKeySwitch(reverseScrollDirectionKey, "Reverse Scroll Direction", false);
    // No "Require Real Notch": Linux cannot tell a physical notch, so the
    // switch could only hide the panel for good.

    layout->addWidget(SettingsStyle::footer(
        QStringLiteral("Click Widget: expand directly to that panel. Todo Swipe: swipe right to "
                       "complete, left to delete. Reverse Scroll: enable if you don't use natural "
                       "scrolling."),
        box));
    return box;
}

QWidget* GeneralSettingsView::buildTuningSection(QWidget* parent) {
    QGroupBox* box = SettingsStyle::section(QStringLiteral("Interaction Tuning"), parent);
    QVBoxLayout* layout = SettingsStyle::sectionLayout(box);
    // Each row gets its formatter from its decimals field: the two delays with two decimals, the
    // cooldown with one, the sensitivities as whole numbers.
    for (const SliderRow& row : sliderRows()) {
        const SettingsSlider::Formatter text =
            row.decimals < 0 ? SettingsSlider::wholeNumberText()
                             : SettingsSlider::decimalText(row.decimals, QStringLiteral("s"));
        layout->addWidget(SettingsSlider::forKey(
            m_managers.defaults, row.key, QString::fromUtf8(row.title), kSliderTitleWidth,
            row.range, row.fallback, text, row.textWidth, box));
    }
    layout->addWidget(SettingsStyle::footer(
        QStringLiteral("Fine-tune hover timing and gesture sensitivity. Lower scroll/swipe values "
                       "= more sensitive. Lower hover delay = faster activation."),
        box));
    return box;
}

QWidget* GeneralSettingsView::buildUpdatesSection(QWidget* parent) {
    QGroupBox* box = SettingsStyle::section(QStringLiteral("Updates"), parent);
    auto* row = new QHBoxLayout;
    SettingsStyle::sectionLayout(box)->addLayout(row);

    auto* status = new QVBoxLayout;
    status->setSpacing(4);
    auto* statusLine = new QHBoxLayout;
    // Kept in members because refreshUpdateRow rewrites these widgets on every UpdateChecker
    // signal.
    m_updateSymbol = new QLabel(box);
    m_updateSymbol->setObjectName(QStringLiteral("updateSymbol"));
    statusLine->addWidget(m_updateSymbol);
    // The version comes from the update site.
    m_updateStatus = SettingsStyle::label(QString(), box);
    m_updateStatus->setObjectName(QStringLiteral("updateStatusLabel"));
    statusLine->addWidget(m_updateStatus, 1);
    status->addLayout(statusLine);
    m_releaseNotes = SettingsStyle::footer(QString(), box);
    m_releaseNotes->setObjectName(QStringLiteral("releaseNotesLabel"));
    status->addWidget(m_releaseNotes);
    row->addLayout(status, 1);

    m_downloadButton = new QPushButton(QStringLiteral("Download"), box);
    m_downloadButton->setObjectName(QStringLiteral("downloadButton"));
    m_downloadButton->setAutoDefault(false);
    // Default without autoDefault: drawn as the row's main button, while focus on another button
    // does not take that role away.
    m_downloadButton->setDefault(true); // the prominent button of the row
    connect(m_downloadButton, &QPushButton::clicked, this, [this] {
        // No URL or no workspace makes the press do nothing.
        const auto url = m_managers.updateChecker->downloadURL();
        if (url && m_context.workspace)
            m_context.workspace->openUrl(*url);
    });
    row->addWidget(m_downloadButton);

    // Not disabled while a check runs, which would send the focus on to the
    // next control: busy, it keeps the focus and takes no press.
    m_checkNowButton = new BusyButton(QStringLiteral("Check Now"), box);
    m_checkNowButton->setObjectName(QStringLiteral("checkNowButton"));
    m_checkNowButton->setAutoDefault(false);
    connect(m_checkNowButton, &QPushButton::clicked, this, [this] {
        // Also stops a second check from starting while one is still running.
        if (!m_managers.updateChecker->isChecking())
            m_managers.updateChecker->check();
    });
    row->addWidget(m_checkNowButton);

    UpdateChecker* checker = m_managers.updateChecker;
    // Each of these six signals redraws the whole row, so the row never mixes old and new state.
    connect(checker, &UpdateChecker::updateAvailableChanged, this,
            &GeneralSettingsView::refreshUpdateRow);
    connect(checker, &UpdateChecker::latestVersionChanged, this,
            &GeneralSettingsView::refreshUpdateRow);
    connect(checker, &UpdateChecker::releaseNotesChanged, this,
            &GeneralSettingsView::refreshUpdateRow);
    connect(checker, &UpdateChecker::downloadURLChanged, this,
            &GeneralSettingsView::refreshUpdateRow);
    connect(checker, &UpdateChecker::isCheckingChanged, this,
            &GeneralSettingsView::refreshUpdateRow);
    connect(checker, &UpdateChecker::lastCheckOutcomeChanged, this,
            &GeneralSettingsView::refreshUpdateRow);
    // First draw, before any signal has come.
    refreshUpdateRow();
    return box;
}

void GeneralSettingsView::refreshUpdateRow() {
    const UpdateChecker* checker = m_managers.updateChecker;
    const auto version = checker->latestVersion();
    // A known update stays shown after a check that failed: it still holds.
    const bool updateShown = checker->updateAvailable() && version.has_value();
    const auto showStatus = [this](const QString& symbol, const QColor& color,
                                   const QString& text) {
        // An empty symbol hides the label, so the none outcome takes no space for it.
        m_updateSymbol->setVisible(!symbol.isEmpty());
        if (symbol.isEmpty())
            m_updateSymbol->clear();
        else
            SettingsStyle::setSymbol(m_updateSymbol, symbol, kUpdateSymbolSide, color);
        m_updateStatus->setText(text);
        SettingsStyle::setTextColor(m_updateStatus, color);
    };
    if (updateShown) {
        showStatus(QStringLiteral("arrow.down.circle.fill"), SettingsStyle::orange,
                   QStringLiteral("Update available: v") + *version);
        const auto notes = checker->releaseNotes();
        m_releaseNotes->setText(notes.value_or(QString()));
        // Hidden when the notes are absent or empty, so no blank line shows.
        m_releaseNotes->setVisible(notes && !notes->isEmpty());
    } else {
        // "Up to date" only once a check has found no newer version.
        switch (checker->lastCheckOutcome()) {
        case UpdateChecker::CheckOutcome::completed:
            showStatus(QStringLiteral("checkmark.circle.fill"), SettingsStyle::green,
                       QStringLiteral("Up to date"));
            break;
        case UpdateChecker::CheckOutcome::failed:
            showStatus(QStringLiteral("xmark.circle.fill"), SettingsStyle::red,
                       QStringLiteral("Update check failed"));
            break;
        // Before the first check has ended, the status stays blank and coloured in the secondary
        // text colour.
        case UpdateChecker::CheckOutcome::none:
            showStatus(QString(), SettingsStyle::secondaryColor(palette()), QString());
            break;
        }
        m_releaseNotes->clear();
        m_releaseNotes->setVisible(false);
    }
    // An update found by "Check Now" puts its "Download" where the focus was.
    const bool focusOnCheckNow = m_checkNowButton->hasFocus();
    // Download shows only when there is an update and a URL to open.
    m_downloadButton->setVisible(updateShown && checker->downloadURL().has_value());
    if (focusOnCheckNow && updateShown && m_downloadButton->isVisible())
        m_downloadButton->setFocus(Qt::OtherFocusReason);
    m_checkNowButton->setVisible(!updateShown);
    // The cast holds because buildUpdatesSection creates m_checkNowButton as a BusyButton before
    // its first call here.
    static_cast<BusyButton*>(m_checkNowButton)->setBusy(checker->isChecking());
}

QWidget* GeneralSettingsView::buildBugReportSection(QWidget* parent) {
    QGroupBox* box = SettingsStyle::section(QString(), parent);
    QVBoxLayout* layout = SettingsStyle::sectionLayout(box);
    QPushButton* button =
        wideButton(QStringLiteral("Report a Bug"), QStringLiteral("reportBugButton"), box);
    connect(button, &QPushButton::clicked, this, [this] {
        // reportBug may be empty, and then the press does nothing.
        if (m_context.reportBug)
            m_context.reportBug();
    });
    layout->addWidget(button);
    layout->addWidget(SettingsStyle::footer(
        QStringLiteral("Opens your email client with system info pre-filled."), box));
    return box;
}

QWidget* GeneralSettingsView::buildResetSection(QWidget* parent) {
    QGroupBox* box = SettingsStyle::section(QString(), parent);
    QVBoxLayout* layout = SettingsStyle::sectionLayout(box);
    QPushButton* button = wideButton(QStringLiteral("Reset All Settings to Defaults"),
                                     QStringLiteral("resetButton"), box);
    connect(button, &QPushButton::clicked, this, &GeneralSettingsView::resetDefaults);
    layout->addWidget(button);
    // Says what the button does: the Appearance page has its own reset, and
    // the feature switches are kept.
    layout->addWidget(SettingsStyle::footer(
        QStringLiteral("This resets the settings on this page, except Todo Swipe Actions and "
                       "Click Widget Opens Its Panel."),
        box));
    return box;
}

void GeneralSettingsView::launchAtLoginToggled(bool on) {
    // The key is written first; the switch then shows it with signals blocked, so this slot is not
    // entered again.
    m_managers.defaults->setBool(launchAtLoginKey, on);
    updateLaunchAtLogin(on);
}

void GeneralSettingsView::updateLaunchAtLogin(bool enabled) {
    // Without a login item the key keeps the user's choice and nothing is registered.
    if (!m_context.loginItem)
        return;
    // Example: enabling fails, so the key is written false; keySwitch then unchecks the switch
    // with signals blocked, so no unregister follows.
    const bool done =
        enabled ? m_context.loginItem->registerItem() : m_context.loginItem->unregisterItem();
    if (done)
        return;
    // The switch goes back to where it was. That is not a choice of the
    // user's, so it asks for nothing: answered with the opposite call, two
    // failing calls would flip the switch back and forth without end.
    m_managers.defaults->setBool(launchAtLoginKey, !enabled);
}

void GeneralSettingsView::resetDefaults() {
    UserDefaults* defaults = m_managers.defaults;
    // Both keys are written before the unregister, so if it fails, its write of true comes last
    // and the switch shows on.
    defaults->setBool(launchAtLoginKey, false);
    defaults->setBool(showInMenuBarKey, true);
    // One unregister; when it fails the program still starts at login, and
    // the switch says so.
    updateLaunchAtLogin(false);
    // The same values as the slider fallbacks in sliderRows, with the hover delay taken from its
    // named constant.
    defaults->setDouble(hoverActivationDelayKey, defaultHoverActivationDelay);
    defaults->setDouble(scrollSensitivityKey, 5);
    defaults->setDouble(horizontalSwipeSensitivityKey, 15);
    defaults->setDouble(collapseDebounceIntervalKey, 0.15);
    defaults->setDouble(swipeCooldownKey, 0.4);
    defaults->setBool(reverseScrollDirectionKey, false);
}
