// Where kscene's answers go: standard output, checked, and the picture, written whole to a file
// that kscene may replace.
#pragma once

#include <string>

namespace kscene {

// The file to write the picture to: `path` when it names nothing yet or a regular file, the file
// its symbolic links lead to when it is a link (the link stays). Refuses, with a SceneError, a
// directory, device, FIFO or socket, a link to nothing, and the scene file itself (`scenePath`,
// the same file through any path; empty for the built-in scene). Nothing is touched.
std::string PictureTarget(const std::string& path, const std::string& scenePath);

// Writes `content` to a temporary file beside `path` and renames it over `path`, so a failure
// leaves no partial file. A replaced file keeps its permissions (and its owner where the
// process may set it); a new one gets 0666 less the umask. Throws SceneError naming `path`.
void WriteFileAtomically(const std::string& path, const std::string& content);

// Flushes standard output and throws SceneError if anything written to it was lost.
void FinishStandardOutput();

}  // namespace kscene
