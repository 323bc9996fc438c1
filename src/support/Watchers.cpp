/*
 * Counts watchers, signalling only when the count goes from zero to one and from one to zero.
 */
#include "support/Watchers.h"

void Watchers::add() {
    if (++m_count == 1)
        Q_EMIT watchedChanged(true);
}

void Watchers::remove() {
    if (m_count == 0)
        return;
    if (--m_count == 0)
        Q_EMIT watchedChanged(false);
}
