#include "frontend/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/debug_log.h"
#include "core/scene.h"

namespace {

// Beyond this many numbered names a save gives up ("File exists").
constexpr int kMaxNumberedNames = 100000;

// The umask, read the one way POSIX offers: by setting it and setting it back. mkstemp
// creates its file 0600 whatever the umask says.
mode_t process_umask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// The file a path names: through a symbolic link its target, so that the file is replaced
// and the link stays.
std::string file_named(const char* path) {
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(path, nullptr)) {
            std::string target = real;
            std::free(real);
            return target;
        }
    }
    return path;
}

void report_open_error(const char* path, int error) {
    debug_log(4, "Error opening file %s: %s\n", path, std::strerror(error));
}

// Writes the bytes and closes fd; on failure error is the system's reason. close is
// checked too: some file systems report a full disk only there.
bool write_and_close(int fd, const uint8_t* bytes, size_t size, int& error) {
    bool written = true;
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            written = false;
            error = errno;
            break;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    if (close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    return written;
}

// A device or FIFO has no earlier picture to lose and cannot be renamed over.
int write_in_place(const char* shown, const char* target, const uint8_t* bytes, size_t size) {
    int fd = open(target, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        report_open_error(shown, errno);
        return 0;
    }
    int error = 0;
    if (!write_and_close(fd, bytes, size, error)) {
        report_write_error(shown, error);
        return 0;
    }
    return 1;
}

// The permissions fopen would leave: an existing file's own, a new file's 0666 less the
// umask.
mode_t file_mode(const struct stat* existing) {
    return existing ? existing->st_mode & 0777 : 0666 & ~process_umask();
}

// Writes the bytes into a new file TARGET.XXXXXX of that mode; temp is its name. On
// failure nothing is left and the error, under the name shown, is logged.
bool write_temp_file(const char* shown, const std::string& target, mode_t mode, const uint8_t* bytes, size_t size,
                     std::string& temp) {
    temp = target + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        report_open_error(shown, errno);
        return false;
    }
    int error = 0;
    bool written = true;
    if (fchmod(fd, mode) != 0) {
        written = false;
        error = errno;
        close(fd);
    } else {
        written = write_and_close(fd, bytes, size, error);
    }
    if (!written) {
        unlink(temp.c_str());
        report_write_error(shown, error);
    }
    return written;
}

// Renames from to to unless to exists (errno EEXIST then).
bool rename_no_replace(const char* from, const char* to) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without RENAME_NOREPLACE: a hard link is refused as well when the name
    // is taken.
    if (link(from, to) != 0) return false;
    unlink(from);
    return true;
}

}  // namespace

void report_write_error(const char* path, int error) {
    debug_log(4, "Error writing %s: %s\n", path, std::strerror(error));
}

int replace_file(const char* path, const uint8_t* bytes, size_t size) {
    const std::string target = file_named(path);
    struct stat st;
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return write_in_place(path, target.c_str(), bytes, size);
    // A rename asks only the folder's permission: a file fopen could not write is refused
    // as fopen would refuse it.
    if (exists && access(target.c_str(), W_OK) != 0) {
        report_open_error(path, errno);
        return 0;
    }
    std::string temp;
    if (!write_temp_file(path, target, file_mode(exists ? &st : nullptr), bytes, size, temp)) return 0;
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        int error = errno;
        unlink(temp.c_str());
        report_write_error(path, error);
        return 0;
    }
    return 1;
}

int create_numbered_file(char* name, const uint8_t* bytes, size_t size) {
    char base[kPathSize];
    std::snprintf(base, sizeof base, "%s", name);
    std::string temp;
    if (!write_temp_file(base, base, file_mode(nullptr), bytes, size, temp)) return 0;
    char candidate[kPathSize];
    int error = EEXIST;
    for (int n = 1; n <= kMaxNumberedNames && error == EEXIST; ++n) {
        numbered_name(base, n, candidate);
        if (rename_no_replace(temp.c_str(), candidate)) {
            std::memcpy(name, candidate, std::strlen(candidate) + 1);
            return 1;
        }
        error = errno;
    }
    unlink(temp.c_str());
    report_write_error(base, error);
    return 0;
}

void numbered_name(const char* name, int n, char* out) {
    const size_t length = strnlen(name, kPathSize - 1);
    if (n <= 1) {
        std::memcpy(out, name, length);
        out[length] = '\0';
        return;
    }
    char counter[16];
    const size_t counter_length = static_cast<size_t>(std::snprintf(counter, sizeof counter, "-%i", n));
    // The extension starts at the last '.' of the last path part, unless that part starts with it.
    size_t part = length;
    while (part > 0 && name[part - 1] != '/') --part;
    size_t extension = length;
    for (size_t i = length; i > part + 1; --i)
        if (name[i - 1] == '.') {
            extension = i - 1;
            break;
        }
    if (length - extension + counter_length > kPathSize - 1) extension = length;
    const size_t extension_length = length - extension;
    const size_t stem = std::min(extension, kPathSize - 1 - counter_length - extension_length);
    std::memcpy(out, name, stem);
    std::memcpy(out + stem, counter, counter_length);
    std::memcpy(out + stem + counter_length, name + extension, extension_length);
    out[stem + counter_length + extension_length] = '\0';
}
