// A new file that holds a secret (a packet with its passwords), made whole
// before any name shows it: written to an unnamed file (O_TMPFILE) where
// the file system allows it and linked under its name once it is whole and
// on disk, else to a hidden temporary name that is removed on every exit
// path but SIGKILL. Its holder blocks the stop signals and ignores SIGXFSZ
// meanwhile (HeldSignals), so a file size limit is a failed write, not an
// end with the temporary name left.
#pragma once

#include <signal.h>

#include <string>

#include "tools/zovekcfg/secret_text.h"

// The signals that would end the program while it writes are held off for
// as long as one lives: SIGINT, SIGTERM, SIGHUP and SIGQUIT blocked (they
// take effect when it ends, once the files are in place or removed), and
// SIGXFSZ ignored (a write past the file size limit fails with EFBIG).
class HeldSignals {
  public:
    HeldSignals();
    ~HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

  private:
    sigset_t before_;
    struct sigaction fileSizeBefore_;
};

class SecretFile {
  public:
    SecretFile() = default;
    ~SecretFile();
    SecretFile(const SecretFile&) = delete;
    SecretFile& operator=(const SecretFile&) = delete;

    // Makes the file in directory, readable by its owner alone. False with
    // errno.
    bool Create(const std::string& directory);
    // Writes bytes to it up to stable storage; false with errno, the file
    // then discarded.
    bool Write(const SecretText& bytes);
    // Gives the file the name path, never one a file has already: false
    // with errno (EEXIST when a file has that name).
    bool Name(const std::string& path);
    // Gives the file a new name NNNNNNNN.pkt (eight random hexadecimal
    // digits) in directory, the one it was made in; false with errno
    // (EEXIST when every name tried was taken).
    bool NameNewPacket(const std::string& directory, std::string* path);
    // Puts the file in place of the one at path by a rename (the file there
    // is replaced whole or not at all). False with errno.
    bool Replace(const std::string& path);
    // The name the file is written under (the temporary name of a file
    // system without unnamed files): for messages and the fault seam.
    const std::string& label() const { return label_; }

  private:
    void Discard();

    int fd_ = -1;
    std::string label_;
    std::string temporary_;  // a name the file has, removed if it is never named
};
