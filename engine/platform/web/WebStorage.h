// platform/web: the writable folder of a web page, kept in the browser's IndexedDB.
//
// The folder is an IDBFS mount. mount() reads what the browser kept into it (asynchronously) and calls
// `ready` once that is done, so the game starts on the save of the last visit. From then on every file
// closed after writing, every removal and every rename under the folder queues one copy of the folder
// back to IndexedDB (copies never overlap: one that is asked for while another runs follows it), so a save
// survives a reload and a closed tab. The page hiding (pagehide, the tab in the background) copies at once
// as well.
#pragma once

#include <functional>
#include <string>

namespace ke {

namespace WebStorage {

// Mounts `folder` (absolute, created when missing) and loads it; `ready(ok)` is called on the main thread
// once, false when the browser's storage could not be read (the folder then starts empty and play goes on).
void mount(const std::string& folder, std::function<void(bool ok)> ready);

// Copies of the folder to the browser finished, and failed, since the mount.
int completedSyncs();
int failedSyncs();
// True while a copy runs or is queued.
bool syncPending();

} // namespace WebStorage

} // namespace ke
