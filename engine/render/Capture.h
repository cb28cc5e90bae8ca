// render: screen capture to a PNG file.
//
// captureScreen() asks for the next frame to be drawn (a headless run that draws only the frames something
// looks at draws it too): at the end of that frame the backend reads its pixels, the PNG is written, and
// the callback runs once, on the main thread, with success and the file's full path.
// A relative file name goes into the writable directory; an absolute path is used as it is. When no
// renderer is drawing (a headless run without GL), the capture fails at the start of the next frame (a
// director reset before then drops it uncalled, with the rest of the main-thread tasks).
//
// The callback may run after whoever asked for the capture is gone: callers that touch an object from it
// hold a strong reference (RefPtr) or a weak guard in the callback, never a bare pointer to a node that
// may have been removed.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace ke {

class Renderer;

using CaptureCallback = std::function<void(bool succeeded, const std::string& outputFile)>;

// Main thread only.
void captureScreen(CaptureCallback afterCaptured, const std::string& filename);

// Backends call this at the end of every frame they draw: serves every capture asked for before the frame
// ended. Requests made from a callback wait for the next frame.
void completePendingCaptures(Renderer& renderer);
std::size_t pendingCaptureCount();
// A renderer that goes away (the program ending, a test's context closing) drops the captures still
// waiting for it, without calling them: their requesters may be gone with it.
void discardPendingCaptures();

} // namespace ke
