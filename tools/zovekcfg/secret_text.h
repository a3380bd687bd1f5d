// Secrets in memory: the AreaFix and packet passwords and every text that
// holds them (the subjects of the request, the packet's bytes). Each buffer
// is wiped before it is freed, every copy included, and while one is held the
// process does not dump core.
#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <vector>

// Zero bytes that the compiler may not drop as dead stores.
void WipeBytes(void* bytes, size_t length);

// An allocator that wipes each block before it gives it back: a container
// that grows through it leaves no copy of its old bytes in freed memory.
template <typename T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U>& /*other*/) {}
    T* allocate(size_t count) { return static_cast<T*>(::operator new(count * sizeof(T))); }
    void deallocate(T* block, size_t count) {
        WipeBytes(block, count * sizeof(T));
        ::operator delete(block);
    }
    template <typename U>
    bool operator==(const WipingAllocator<U>& /*other*/) const {
        return true;
    }
};

// Bytes of a secret. A vector, not a string: a short string keeps its bytes
// inside the object, where no allocator sees them, and a move leaves them
// behind; a vector's bytes are always in its one block, which a move hands
// on and the allocator wipes.
class SecretText {
  public:
    SecretText() = default;
    explicit SecretText(std::string_view text) : bytes_(text.begin(), text.end()) {}

    std::string_view view() const { return {bytes_.data(), bytes_.size()}; }
    const char* data() const { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    char back() const { return bytes_.back(); }
    char operator[](size_t at) const { return bytes_[at]; }

    void push_back(char c) { bytes_.push_back(c); }
    void pop_back() {
        bytes_.back() = '\0';
        bytes_.pop_back();
    }
    void append(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
    void append(const void* bytes, size_t length) {
        const char* from = static_cast<const char*>(bytes);
        bytes_.insert(bytes_.end(), from, from + length);
    }
    void append(const SecretText& text) { append(text.view()); }
    void reserve(size_t length) { bytes_.reserve(length); }
    // The first length bytes kept; the rest wiped.
    void resize(size_t length) {
        if (length < bytes_.size()) {
            WipeBytes(bytes_.data() + length, bytes_.size() - length);
        }
        bytes_.resize(length);
    }

  private:
    std::vector<char, WipingAllocator<char>> bytes_;
};

// While one lives, the process may not dump core (a core would hold the
// secrets) nor be read by another process of its user through ptrace or
// /proc/PID/mem; the state before is put back when it ends.
class CoreDumpsOff {
  public:
    CoreDumpsOff();
    ~CoreDumpsOff();
    CoreDumpsOff(const CoreDumpsOff&) = delete;
    CoreDumpsOff& operator=(const CoreDumpsOff&) = delete;

  private:
    int before_;
};

// The first line of file (standard input for "-") without its line end,
// read straight into secret through the host's calls (no stream buffer
// keeps a copy). A line longer than most bytes is refused, not read whole;
// option names the option in the messages. False with why in error.
bool ReadSecretLine(const char* option, const std::string& file, size_t most, SecretText* secret,
                    std::string* error);
