// The host text encoder under a locale of the test's choosing.
#pragma once

#include <cstdlib>
#include <string>

#include "host/host_text.h"

// LC_ALL names locale for the life of the object, and the encoder has read it;
// afterwards LC_ALL is as it was and the encoder reads the environment again.
class ScopedHostLocale {
  public:
    explicit ScopedHostLocale(const char* locale) {
        const char* was = std::getenv("LC_ALL");
        hadValue = was != nullptr;
        if (hadValue) {
            saved = was;
        }
        setenv("LC_ALL", locale, 1);
        ReadHostLocale();
    }
    ~ScopedHostLocale() {
        if (hadValue) {
            setenv("LC_ALL", saved.c_str(), 1);
        } else {
            unsetenv("LC_ALL");
        }
        ReadHostLocale();
    }
    ScopedHostLocale(const ScopedHostLocale&) = delete;
    ScopedHostLocale& operator=(const ScopedHostLocale&) = delete;

  private:
    bool hadValue = false;
    std::string saved;
};
