/*
 * Forwards each battery panel action to the session's actions layer and does nothing when that
 * layer is null.
 */
#include "features/battery/BatteryActions.h"

#include "platform/SystemActions.h"

namespace BatteryActions {

void lockScreen(SystemActions* actions) {
    if (actions)
        actions->lockScreen();
}

void openEnergySettings(SystemActions* actions) {
    if (actions)
        actions->openPowerSettings();
}

void sleepDisplay(SystemActions* actions) {
    if (actions)
        actions->sleepDisplay();
}

} // namespace BatteryActions
