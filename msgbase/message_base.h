// Empty JAM and Squish message bases, and the two-byte .MSI file of either.
#pragma once

#include <cstdint>

#include "platform/dos.h"

// 0 when every file of the base was created, or when a file of the base exists
// already (an existing base is never touched); 1 when a file could not be
// created, written or closed, after the files this call created are removed;
// failure, when given, then says which file and why.
int CreateJamBase(const char* basePath, DosFailure* failure = nullptr);
int CreateSquishBase(const char* basePath, int16_t maxMessages, uint16_t maxDays,
                     DosFailure* failure = nullptr);
