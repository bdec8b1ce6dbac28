#pragma once

#include <unistd.h>

// A descriptor closed on every way out of a scope.
struct FdClosedAtEnd {
    int fd;
    ~FdClosedAtEnd() { ::close(fd); }
};
