#pragma once

namespace brumora {

// Tells the stores that the process is about to end: a store closed from then on leaves the
// memory of its long lists to the end of the process instead of freeing them record by record
// (it still finishes everything else it does when it closes; every write is done by then).
void leaveListsToExit();

}  // namespace brumora
