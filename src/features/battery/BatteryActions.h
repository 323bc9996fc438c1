#pragma once

class SystemActions;

// The battery panel's one-shot actions, carried out by the session's
// actions layer. Nothing is reported: a failure is logged by the layer, and
// a null layer does nothing.
namespace BatteryActions {

void lockScreen(SystemActions* actions);
// The desktop's power settings.
void openEnergySettings(SystemActions* actions);
// Turns the display off.
void sleepDisplay(SystemActions* actions);

} // namespace BatteryActions
