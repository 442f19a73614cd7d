/*
 * Checks and writes kscene's outputs. PictureTarget decides, without changing anything on disk,
 * which file the SVG picture may go to. WriteFileAtomically then writes that file through a
 * temporary file and a rename. FinishStandardOutput confirms that the text report reached standard
 * output. Every failure becomes a SceneError carrying the path and the system's error text, which
 * main prints before exiting with 1.
 */
#include "output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "scene.h"

namespace kscene {
namespace {

[[noreturn]] void FailWrite(const std::string& path, int error) {
    throw SceneError(path + ": cannot write: " + std::strerror(error));
}

const char* KindOfFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::string PictureTarget(const std::string& path, const std::string& scenePath) {
    struct stat entry;
    // lstat looks at the name itself, so a missing name is returned unchanged as a new file, and
    // the entry's own type is kept for the link check further down.
    if (lstat(path.c_str(), &entry) != 0) {
        if (errno == ENOENT) return path;
        FailWrite(path, errno);
    }
    struct stat file;
    // stat follows links, so ENOENT here, after lstat found the name, means a symbolic link to
    // nothing.
    if (stat(path.c_str(), &file) != 0) {
        if (errno == ENOENT) throw SceneError(path + ": a symbolic link to nothing: left as it is");
        FailWrite(path, errno);
    }
    if (!S_ISREG(file.st_mode))
        throw SceneError(path + ": " + KindOfFile(file.st_mode) +
                         ", not a regular file: left as it is");
    struct stat scene;
    // Comparing device and inode catches the scene file reached through another path or link; a
    // scene path that cannot be stat'ed is not compared.
    if (!scenePath.empty() && stat(scenePath.c_str(), &scene) == 0 && SameFile(scene, file))
        throw SceneError(path + ": the scene file (--scene " + scenePath +
                         "): the picture would replace it");
    if (!S_ISLNK(entry.st_mode)) return path;
    // realpath resolves every link, so the later rename replaces the file the link leads to and
    // leaves the link itself in place.
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (!real) FailWrite(path, errno);
    return real.get();
}

void WriteFileAtomically(const std::string& path, const std::string& content) {
    struct stat existing;
    const bool replacing = stat(path.c_str(), &existing) == 0;
    std::string temporary = path + ".XXXXXX";
    // mkstemp rewrites the six X's in place, so the temporary file sits in the same directory as
    // the target and the rename stays on one filesystem.
    const int fd = mkstemp(temporary.data());
    if (fd < 0) FailWrite(path, errno);
    // mkstemp makes the file private; a new picture is for everyone who may read the directory.
    mode_t mode = existing.st_mode & 07777;
    if (!replacing) {
        // The umask can only be read by setting it, so it is set to 0 and restored at once; a
        // umask of 022 gives mode 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    int error = fchmod(fd, mode) == 0 ? 0 : errno;
    if (replacing && (existing.st_uid != geteuid() || existing.st_gid != getegid())) {
        // Only a privileged process may give the file away; elsewhere the writer keeps it.
        [[maybe_unused]] const int given = fchown(fd, existing.st_uid, existing.st_gid);
    }
    // A short write resumes from `done`, and EINTR simply retries.
    for (size_t done = 0; !error && done < content.size();) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno != EINTR) error = errno;
        if (n > 0) done += static_cast<size_t>(n);
    }
    // fsync runs before the rename so the name never points at content that has not reached the
    // disk.
    if (!error && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && !error) error = errno;
    if (!error && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    // After any failure the temporary file is removed and `path` is left as it was.
    if (error) {
        std::remove(temporary.c_str());
        FailWrite(path, error);
    }
}

void FinishStandardOutput() {
    // errno is cleared so that a failed flush which sets no errno reads as "write error" rather
    // than a stale code.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout)) return;
    const int error = errno;
    throw SceneError(std::string("standard output: cannot write: ") +
                     (error ? std::strerror(error) : "write error"));
}

}  // namespace kscene
