/*
 * Checks that a PluginRegistry starts empty, refuses a null plugin and a second plugin with an
 * already used ID, unregisters by ID, and signals once per real change. It also checks that an
 * ExamplePlugin signals enabling only on a real change and builds a panel with named labels that
 * track its state. The moc include at the end supplies the meta-object code this Q_OBJECT class
 * needs.
 */
#include "core/PluginRegistry.h"
#include "plugins/ExamplePlugin.h"

#include "harness/TestEnvironment.h"

#include <QLabel>
#include <QSignalSpy>
#include <QWidget>

#include <memory>

class PluginRegistryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registryStartsEmptyAndRefusesDuplicates();
    void examplePanelShowsNameAndMessage();
};

void PluginRegistryTest::registryStartsEmptyAndRefusesDuplicates() {
    PluginRegistry registry;
    QSignalSpy changed(&registry, &PluginRegistry::registeredPluginsChanged);
    QVERIFY(registry.plugins().isEmpty());

    auto plugin = std::make_shared<ExamplePlugin>();
    QVERIFY(!registry.registerPlugin(nullptr));
    QVERIFY(registry.registerPlugin(plugin));
    // This is a distinct object from the registered one, yet it must still be refused, so the
    // duplicate is caught by ID rather than by pointer.
    QVERIFY(!registry.registerPlugin(std::make_shared<ExamplePlugin>()));
    QCOMPARE(registry.plugins().size(), 1);
    // The cast puts both sides in the base type that plugins() yields, so only the same registered
    // object compares equal.
    QCOMPARE(registry.plugins().first().get(), static_cast<NotchPlugin*>(plugin.get()));

    QVERIFY(!registry.unregisterPlugin("com.example.other"));
    QVERIFY(registry.unregisterPlugin(plugin->pluginID()));
    QVERIFY(registry.plugins().isEmpty());
    // The count is two: one for the register and one for the unregister. The refused null,
    // duplicate and unknown-ID calls must emit nothing.
    QCOMPARE(changed.count(), 2);
}

void PluginRegistryTest::examplePanelShowsNameAndMessage() {
    ExamplePlugin plugin;
    QSignalSpy enabled(&plugin, &ExamplePlugin::isEnabledChanged);
    plugin.setIsEnabled(true);
    // Setting the same value again must not signal, hence the count of 1.
    plugin.setIsEnabled(true);
    QCOMPARE(enabled.count(), 1);

    QWidget panel;
    QWidget* view = plugin.expandedView(&panel);
    QCOMPARE(view->parentWidget(), &panel);
    auto* name = view->findChild<QLabel*>("name");
    auto* message = view->findChild<QLabel*>("message");
    auto* symbol = view->findChild<QLabel*>("symbol");
    QVERIFY(name && message && symbol);
    QVERIFY(!symbol->pixmap().isNull());
    QCOMPARE(name->text(), plugin.featureName());
    // Because the label uses plain text, the markup set below is shown literally, so the text
    // compares equal to the raw string.
    QCOMPARE(message->textFormat(), Qt::PlainText);

    plugin.setMessage("<b>Hi</b>");
    QCOMPARE(message->text(), QString("<b>Hi</b>"));
}

TARVELO_TEST_MAIN(PluginRegistryTest)
#include "tst_pluginregistry.moc"
