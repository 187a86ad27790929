// SPDX-License-Identifier: Apache-2.0
#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "arguments.h"

namespace tavexcli {
namespace {

// Owns the descriptor for one scope, so that the exceptions thrown below cannot leak it. error_
// keeps errno from the open and matters only when fd() is negative.
class OpenFile {
public:
    explicit OpenFile(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)), error_(errno) {}
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int fd() const { return fd_; }
    int error() const { return error_; }

private:
    int fd_;
    int error_;
};

// The file's status once it is known to be something that can be read; InputError 66 otherwise.
struct stat OpenedStatus(const OpenFile& file, const std::string& path, const std::string& what) {
    struct stat status {};
    // The status is taken from the open descriptor rather than the path, so it describes the very
    // file that will be read, even if the path is replaced meanwhile.
    if (file.fd() < 0)
        throw InputError(kExitNoInput, "cannot read " + what + " " + path + ": " + std::strerror(file.error()));
    if (::fstat(file.fd(), &status) != 0) {
        throw InputError(kExitNoInput, "cannot read " + what + " " + path + ": " + std::strerror(errno));
    }
    if (S_ISDIR(status.st_mode))
        throw InputError(kExitNoInput, "cannot read " + what + " " + path + ": it is a directory");
    return status;
}

}  // namespace

// Returns the whole content, possibly empty. A file that cannot be opened or read throws
// kExitNoInput; one of the wrong kind or size throws kExitDataError.
std::string ReadInputFile(const std::string& path, std::size_t maxBytes, const std::string& what) {
    const OpenFile file(path);
    const struct stat status = OpenedStatus(file, path, what);
    // Directories were refused above, so this catches pipes and devices. They get this far because
    // O_NONBLOCK lets a pipe with no writer open without waiting.
    if (!S_ISREG(status.st_mode)) {
        throw InputError(kExitDataError, what + " " + path + " is not a regular file");
    }
    const auto tooLarge = [&] {
        return InputError(kExitDataError, what + " " + path + " is larger than " + std::to_string(maxBytes) +
                                              " bytes, more than any card takes");
    };
    // Refuses by the reported size before any memory is set aside. The sign is tested first, as
    // the cast would turn a negative size into a huge one.
    if (status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > maxBytes) throw tooLarge();
    // Read one byte past the limit: a file that grew meanwhile is still refused.
    std::string bytes(maxBytes + 1, '\0');
    std::size_t got = 0;
    // read may deliver less than was asked for, so it is repeated until the end of the file or the
    // extra byte is reached. An interrupted read is simply tried again.
    while (got < bytes.size()) {
        const ssize_t n = ::read(file.fd(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw InputError(kExitNoInput, "cannot read " + what + " " + path + ": " + std::strerror(errno));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > maxBytes) throw tooLarge();
    // Cuts off the unused zero bytes, so the length is what was really read.
    bytes.resize(got);
    return bytes;
}

// Opens the file as ReadInputFile does, which tests this process's real access, but reads nothing
// and checks no size. Here a file that is not regular gives kExitNoInput, not kExitDataError.
void CheckReadableFile(const std::string& path, const std::string& what) {
    const OpenFile file(path);
    const struct stat status = OpenedStatus(file, path, what);
    if (!S_ISREG(status.st_mode))
        throw InputError(kExitNoInput, "cannot read " + what + " " + path + ": not a regular file");
}

}  // namespace tavexcli
