/*
 * Builds the sample add-on's panel and keeps its two settable values. setIsEnabled and setMessage
 * store a new value and emit their change signal only when it differs from the old one.
 * expandedView builds a centred column of a symbol, a bold white name and a message label, and
 * ties that label to messageChanged, so a later setMessage rewrites the text of every panel still
 * alive.
 */
#include "plugins/ExamplePlugin.h"

#include "extensions/NotchColors.h"
#include "support/Symbols.h"

#include <QFont>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

ExamplePlugin::ExamplePlugin(QObject* parent)
    : QObject(parent), m_featureID(QStringLiteral("examplePlugin")),
      m_featureName(QStringLiteral("Example Plugin")),
      m_iconName(QStringLiteral("puzzlepiece.extension")),
      m_pluginID(QStringLiteral("com.tarvelo.plugin.example")), m_version(QStringLiteral("1.0.0")),
      m_author(QStringLiteral("Tarvelo")),
      m_message(QStringLiteral("Hello from the example plug-in!")) {}

void ExamplePlugin::setIsEnabled(bool enabled) {
    // Setting the same value returns early, so listeners never get a change signal that changes
    // nothing.
    if (m_isEnabled == enabled)
        return;
    m_isEnabled = enabled;
    Q_EMIT isEnabledChanged(enabled);
}

// The example has no work to begin or end.
void ExamplePlugin::start() {}
void ExamplePlugin::stop() {}

QString ExamplePlugin::pluginDescription() const {
    return QStringLiteral("Shows how an add-on offers a panel of its own.");
}

QString ExamplePlugin::minimumAppVersion() const {
    return QStringLiteral("1.0.6");
}

void ExamplePlugin::setMessage(const QString& message) {
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT messageChanged(message);
}

QLabel* ExamplePlugin::symbolLabel(const QString& symbolName, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("symbol"));
    label->setAlignment(Qt::AlignCenter);
    // The symbol is drawn 28 by 28 in one fixed colour, at the parent's device pixel ratio, or 1.0
    // when no parent is given.
    label->setPixmap(Symbols::pixmap(symbolName, QSize(28, 28), QColor(0xFF, 0x9F, 0x0A),
                                     parent ? parent->devicePixelRatioF() : 1.0));
    return label;
}

QWidget* ExamplePlugin::expandedView(QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* stack = new QVBoxLayout(view);
    stack->setAlignment(Qt::AlignCenter);

    stack->addWidget(symbolLabel(m_iconName, view));

    auto* name = new QLabel(view);
    name->setObjectName(QStringLiteral("name"));
    // Plain text format keeps the name from ever being read as rich text.
    name->setTextFormat(Qt::PlainText);
    name->setText(m_featureName);
    name->setAlignment(Qt::AlignCenter);
    QFont headline = name->font();
    headline.setBold(true);
    name->setFont(headline);
    name->setStyleSheet(QStringLiteral("color: white;"));
    stack->addWidget(name);

    auto* message = new QLabel(view);
    message->setObjectName(QStringLiteral("message"));
    message->setTextFormat(Qt::PlainText);
    message->setText(m_message);
    message->setAlignment(Qt::AlignCenter);
    const QColor secondary = NotchColors::secondary();
    message->setStyleSheet(QStringLiteral("color: %1;").arg(secondary.name()));
    stack->addWidget(message);
    // The label is the receiver, so this connection goes away with the label when its panel is
    // destroyed.
    connect(this, &ExamplePlugin::messageChanged, message, &QLabel::setText);

    return view;
}
