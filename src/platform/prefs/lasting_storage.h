#pragma once
// Where files under the data folder become lasting, the one part of saving that differs by platform.
//
// Desktop: a file written and synced is on disk; nothing more to do, and the preference store runs in WAL
// mode. Web: the data folder is an in-memory file system mirrored to the browser's IndexedDB. The page
// loads the mirror before main starts; FlushToLastingStorage copies the folder back after each saved
// write. The store uses a rollback journal there, because the mirror copies files one by one and a WAL
// store's three files could be caught half-copied; a rollback journal leaves one file that is whole
// after every commit.
namespace engine {

// The SQLite journal mode the preference store asks for ("wal" or "delete").
const char* PrefsJournalMode();

// Hands the data folder's current files to lasting storage. Called after every committed save; on the
// web the copy finishes asynchronously, in the order asked, and a failure is logged by the page.
void FlushToLastingStorage();

}  // namespace engine
