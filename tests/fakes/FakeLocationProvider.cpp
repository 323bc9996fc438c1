/*
 * Sets the status first so handlers of authorizationChanged() read the new one.
 */
#include "fakes/FakeLocationProvider.h"

void FakeLocationProvider::answer(AuthorizationStatus status) {
    m_status = status;
    Q_EMIT authorizationChanged();
}
