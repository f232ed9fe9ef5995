#pragma once

namespace platform {

// Whether a window can be shown: a Wayland or X display that answers, or a
// Qt platform chosen by hand (QT_QPA_PLATFORM).
bool DisplayReachable();

} // namespace platform
