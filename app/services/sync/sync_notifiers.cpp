/*
 * Raises two counters, each before its signal goes out, so the getters already agree.
 */
#include "services/sync/sync_notifiers.h"

namespace brumora {

void SyncNotifiers::raiseRevision() { Q_EMIT revisionChanged(++_revision); }

void SyncNotifiers::raiseReset() { Q_EMIT resetChanged(++_reset); }

}  // namespace brumora
