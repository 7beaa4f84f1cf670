#include "sparse_file.h"

#include <fcntl.h>
#include <unistd.h>

// A file extended by ftruncate has a hole where nothing was written.
bool make_sparse_file(const std::string& path, uint64_t size, const std::string& tail)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    bool ok = ftruncate(fd, off_t(size)) == 0
        && pwrite(fd, tail.data(), tail.size(), off_t(size)) == ssize_t(tail.size());
    return close(fd) == 0 && ok;
}
