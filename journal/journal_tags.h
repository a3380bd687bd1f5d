// What the run journal tells of the areas earlier runs added: the tag each
// base name was added for, so that a skip can say which echo holds a name.
#pragma once

#include <string>

// The tag the last run that added an area under baseName (a-z folded) gave
// it, among the runs not taken back, as ZOVEK.LOG in the current directory
// tells (as the echolist gave it: UTF-8 with *utf8, else code page 437);
// false when it tells none (no journal, one that cannot be read or
// understood, or no such area). The journal is read at the first call.
bool JournalTagOfBase(const char* baseName, std::string* tag, bool* utf8);

// Forget what was read, so that the next call reads the journal again.
void ForgetJournalTags();
