/*
 * Sets the variable only when it is unset, and removes it at the end only if this guard set it.
 */
#include "platform/linux/X11PixelTransport.h"

#include <QtGlobal>

X11PixelTransport::X11PixelTransport() {
    if (qEnvironmentVariableIsSet(variable))
        return;
    m_set = qputenv(variable, "1");
}

X11PixelTransport::~X11PixelTransport() {
    if (m_set)
        qunsetenv(variable);
}
