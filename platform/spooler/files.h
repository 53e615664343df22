// files.h — the file-system helpers the spooler's store and ports share.
#pragma once

#include <cstddef>
#include <string>

namespace platform::spooler {

// Owns a file descriptor.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd();
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    int get() const { return fd_; }
    // Hands the descriptor over.
    int release();
    // Closes now and tells whether the close succeeded.
    bool Close();

private:
    int fd_;
};

// Writes every byte; false with errno set on failure.
bool WriteAll(int fd, const char* data, std::size_t size);
// Makes the folder and its parents; false with errno set on failure.
bool MakeFolders(const std::string& folder, unsigned mode);
// The path with its folders resolved (symbolic links, "." and ".."), the last part too
// when it exists; the path as it is when its folder does not exist.
std::string CanonicalPath(const std::string& path);
// Whether `path` is `folder` or lies inside it (both as given).
bool IsInside(const std::string& path, const std::string& folder);
// The folder part of a path ("." for a bare name) and the name after it.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);
// Waits `milliseconds`, or less when a signal comes.
void Pause(int milliseconds);

}  // namespace platform::spooler
