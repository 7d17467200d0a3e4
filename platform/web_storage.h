#pragma once
// The page's files: the player's folder is kept in the browser's storage
// (IndexedDB) and copied there after every write.

namespace velk::platform {

// Starts the copy of the player's files into the browser's storage; the
// page queues one more when a copy is under way. Nothing where the program
// runs outside a page (node).
void persistToBrowserStorage();

}  // namespace velk::platform
