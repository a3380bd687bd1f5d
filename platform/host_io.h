// The host file calls the DOS streams make, each through the test fault seam:
// the same results and errno as the POSIX call, unless a fault was injected
// for that operation on that file (test_seams.h).
#pragma once

#include <sys/types.h>

#include <cstddef>

int HostOpen(const char* hostPath, int flags, mode_t permissions);
// One write(2); hostPath names the file for the seam.
ssize_t HostWrite(int fd, const char* hostPath, const void* bytes, size_t length);
int HostClose(int fd, const char* hostPath);
int HostTruncate(int fd, const char* hostPath, off_t length);
