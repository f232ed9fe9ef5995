#pragma once

#include <string>
#include <string_view>

namespace platform {

// Puts a file holding `bytes` at `path`: written to a new file beside it,
// synced, and only then renamed into place, so a failure (a full disk)
// leaves what was there before as it was. A link at `path` is replaced,
// never written through; a folder, device or FIFO there is refused. True
// only when the whole of it is in place.
bool ReplaceFile(const std::string& path, std::string_view bytes);

// Appends `bytes` to the regular file `path` (created if missing) in one
// piece: a link at the name is refused, and when not all of it can be
// written, what was written is taken back. True when it all went in.
bool AppendWhole(const std::string& path, std::string_view bytes);

// Creates the folder `path` (one level); false when it could not.
bool MakeFolder(const std::string& path);

} // namespace platform
