/*
 * Looks up terminal capabilities through the terminfo library's current terminal, cur_term, which
 * every lookup here reads. LoadTerminfo must therefore succeed, or a curses screen exist, before
 * the other calls. String lookups pass through Lookup, then Expand.
 */
#include "terminal/terminal_caps.h"

#include <curses.h>
#include <term.h>

#include <cstdint>

namespace {

// tputs takes a bare function with no context argument, so Expand points this at its local string
// for the duration of the call; not reentrant.
std::string* collected;

int Collect(int c) {
    collected->push_back(static_cast<char>(c));
    return c;
}

// tigetstr gives null for an absent capability and -1 for a name that is not
// a string capability.
const char* Lookup(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(static_cast<intptr_t>(-1))) {
        return nullptr;
    }
    return value;
}

std::string Expand(const char* value) {
    std::string out;
    if (value == nullptr) {
        return out;
    }
    collected = &out;
    tputs(value, 1, Collect);
    collected = nullptr;
    return out;
}

}  // namespace

bool LoadTerminfo(int fd) {
    int status = 0;
    // With a non-null status pointer setupterm returns an error; with null it would print a
    // message and exit.
    if (setupterm(nullptr, fd, &status) != OK) {
        return false;
    }
    if (Lookup("cup") == nullptr) {
        del_curterm(cur_term);
        return false;
    }
    return true;
}

void ReleaseTerminfo() {
    if (cur_term != nullptr) {
        del_curterm(cur_term);
    }
}

int TerminfoColours() {
    const int colours = tigetnum("colors");
    // tigetnum reports an absent capability as -1, which becomes 0.
    return colours > 0 ? colours : 0;
}

std::string TerminfoString(const char* name) {
    return Expand(Lookup(name));
}

std::string TerminfoString(const char* name, int parameter) {
    const char* value = Lookup(name);
    if (value == nullptr) {
        return {};
    }
    return Expand(tiparm(value, parameter));
}
