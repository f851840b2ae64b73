#pragma once
// Folder syncs shared between transfers: a file that just took its final name needs its folder's
// entries on the disk before it reports done, and a folder sync made after its rename covers it,
// whoever made it. Transfers that finish together (32 workers on small files) thus share one
// sync of the folder instead of each making its own, which costs as much as a file's data.
//
// Threads: any; SyncAfterRename blocks its caller (a transfer's thread) for at most about two
// folder syncs.
#include <string>

namespace download {

// Returns once a sync of folder that began after this call has ended (on Linux; the folder sync
// is a no-op on Windows). False when that sync failed.
bool SyncFolderAfterRename(const std::string& folder);

}  // namespace download
