/*
 * Fetches the working directory and registers a handler for forked children.
 */
#include "host/host_process.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdlib>

std::string HostCurrentDirectory() {
    // Given a null buffer, glibc's getcwd allocates one that fits, freed below.
    char* directory = getcwd(nullptr, 0);
    if (directory == nullptr) {
        return std::string();
    }
    std::string current = directory;
    std::free(directory);
    return current;
}

void HostOnForkInChild(void (*forget)()) {
    pthread_atfork(nullptr, nullptr, forget);
}
