#pragma once

#include "protocols/PluginProtocol.h"

#include <QObject>
#include <QString>

class QLabel;

// A sample add-on that shows a panel with a symbol, its name and a message.
// Nothing in the program creates one.
class ExamplePlugin final : public QObject, public NotchPlugin, public ExpandedViewProvider {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)

public:
    explicit ExamplePlugin(QObject* parent = nullptr);

    QString featureID() const override { return m_featureID; }
    QString featureName() const override { return m_featureName; }
    QString iconName() const override { return m_iconName; }
    bool isEnabled() const override { return m_isEnabled; }
    void setIsEnabled(bool enabled) override;
    void start() override;
    void stop() override;

    QString pluginID() const override { return m_pluginID; }
    QString version() const override { return m_version; }
    QString author() const override { return m_author; }
    QString pluginDescription() const override;
    QString minimumAppVersion() const override;

    QString message() const { return m_message; }
    void setMessage(const QString& message);

    // A vertical stack filling the panel: the symbol, the name and the message.
    QWidget* expandedView(QWidget* parent) override;

Q_SIGNALS:
    void isEnabledChanged(bool enabled);
    void messageChanged(const QString& message);

private:
    static QLabel* symbolLabel(const QString& symbolName, QWidget* parent);

    const QString m_featureID;
    const QString m_featureName;
    const QString m_iconName;
    bool m_isEnabled = false;
    const QString m_pluginID;
    const QString m_version;
    const QString m_author;
    QString m_message;
};
