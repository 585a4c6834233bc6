/*
 * Reads and writes files and descriptors for the tests, and puts files or pipes into states that
 * hinder a game: a nearly full pipe, a read lock, an immutable file. Failures mostly come back as
 * a value, but openAs ends the whole process, so it belongs in a child.
 */
#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace rpstest {

// A file that cannot be opened gives an empty string, just as an empty one does.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeWholeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

Files filesIn(const std::string& folder) {
    Files files;
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) {
        return files;
    }
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            files[name] = readFile(folder + "/" + name);
        }
    }
    closedir(directory);
    return files;
}

std::string readAndClose(int descriptor) {
    std::string content;
    char buffer[4096];
    // Reads until end of file or an error and keeps what came before; a negative descriptor gives
    // an empty string.
    for (ssize_t n; descriptor >= 0 && (n = read(descriptor, buffer, sizeof buffer)) > 0;) {
        content.append(buffer, static_cast<std::size_t>(n));
    }
    if (descriptor >= 0) close(descriptor);
    return content;
}

bool writeAll(int descriptor, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = write(descriptor, bytes.data() + sent, bytes.size() - sent);
        if (n <= 0) {
            return false;
        }
        // write may accept only part of the bytes, so the next round goes on from there.
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void openAs(int target, const char* path, int flags) {
    const int opened = open(path, flags, 0644);
    if (opened < 0 || dup2(opened, target) < 0) {
        // _exit skips the exit handlers and stream buffers that a forked child inherits from its
        // parent.
        _exit(cannotStartGame);
    }
    close(opened);
}

std::size_t leaveRoomInPipe(int descriptor, std::size_t room) {
    fcntl(descriptor, F_SETPIPE_SZ, 4096);
    const int capacity = fcntl(descriptor, F_GETPIPE_SZ);
    if (capacity != 4096 || room > 4096) {
        return std::string::npos;
    }
    // A room of 10 writes 4086 bytes, which leaves 10 free only if the pipe was empty before.
    const std::string padding(static_cast<std::size_t>(capacity) - room, '#');
    return writeAll(descriptor, padding) ? padding.size() : std::string::npos;
}

int lockForReading(const std::string& path) {
    const int reader = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Zeroed start and length cover the whole file. The lock belongs to the process and goes once
    // it closes any descriptor of this file, so reading the file with readFile meanwhile would
    // drop it.
    struct flock readLock = {};
    readLock.l_type = F_RDLCK;
    readLock.l_whence = SEEK_SET;
    if (reader >= 0 && fcntl(reader, F_SETLK, &readLock) != 0) {
        close(reader);
        return -1;
    }
    return reader;
}

UnwritableFile::UnwritableFile(const std::string& path)
    : descriptor_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    int attributes = 0;
    if (descriptor_ >= 0 && ioctl(descriptor_, FS_IOC_GETFLAGS, &attributes) == 0) {
        // The set call replaces all the flags, so the bit is added to those just read.
        attributes |= FS_IMMUTABLE_FL;
        held_ = ioctl(descriptor_, FS_IOC_SETFLAGS, &attributes) == 0;
    }
}

UnwritableFile::~UnwritableFile() {
    int attributes = 0;
    if (held_ && ioctl(descriptor_, FS_IOC_GETFLAGS, &attributes) == 0) {
        attributes &= ~FS_IMMUTABLE_FL;
        ioctl(descriptor_, FS_IOC_SETFLAGS, &attributes);
    }
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

}  // namespace rpstest
