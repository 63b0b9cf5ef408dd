#pragma once

// Holders of the system's handles, each closed when its holder goes.

#include <dirent.h>
#include <unistd.h>

#include <memory>

struct DirectoryCloser
{
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using UniqueDirectory = std::unique_ptr<DIR, DirectoryCloser>;

// An open file descriptor; -1 holds none.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : fd(fd) {}
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd; }

private:
    int fd;
};
