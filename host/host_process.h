// The host process's own state that the DOS paths depend on: its current
// directory, and the start of a forked child.
#pragma once

#include <string>

// The current directory as an absolute host path; empty when it cannot be
// told (it was removed, say).
std::string HostCurrentDirectory();
// Have a forked child call forget first thing, before it runs anything else.
void HostOnForkInChild(void (*forget)());
