#include "tools/zovekcfg/areafix_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>  // renameat2, RENAME_NOREPLACE
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/ascii.h"
#include "host/host_io.h"
#include "journal/journal.h"
#include "tools/zovekcfg/ftn_packet.h"
#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/run_choice.h"
#include "tools/zovekcfg/tag_set.h"
#include "tools/zovekcfg/text_codec.h"
#include "tools/zovekcfg/tosser_lines.h"

namespace {

constexpr const char* CommandName = "areafix";

const char* const AreafixHelp =
    "Usage: zovekcfg areafix --uplink ADDRESS --from ADDRESS [--password-file FILE]\n"
    "                        [--to NAME] [--all | --run N] (--packet DIR | --text)\n"
    "\n"
    "Write the AreaFix request that links this node to the echoes zovek added in\n"
    "its last run: a netmail to the uplink's AreaFix, its subject the AreaFix\n"
    "password, its text one +TAG line per echo, and a tear line. A long list is\n"
    "split over several messages of at most 50 requests each. The echoes come\n"
    "from the run journal ZOVEK.LOG in the current directory.\n"
    "\n"
    "  --uplink ADDRESS     the uplink, ZONE:NET/NODE[.POINT]\n"
    "  --from ADDRESS       this node's address the uplink knows\n"
    "  --to NAME            the name of the uplink's robot (default AreaFix)\n"
    "  --password-file FILE the AreaFix password: the first line of FILE, or of\n"
    "                       standard input for -; without it, the environment\n"
    "                       variable ZOVEK_AREAFIX_PASSWORD. Never on the command\n"
    "                       line, where any user's ps shows it.\n"
    "  --all                every echo of every run that was not taken back\n"
    "  --run N              the echoes of the N-th run of the journal (1 is the\n"
    "                       oldest)\n"
    "  --packet DIR         write a type 2+ packet under a new name NNNNNNNN.pkt in\n"
    "                       DIR (the uplink's inbound, or a directory your mailer\n"
    "                       sends to the uplink)\n"
    "  --text               print the messages for sending by hand, the password\n"
    "                       shown as a placeholder\n"
    "\n"
    "The password is written into the packet alone: not to standard output or\n"
    "standard error, not to the journal, and no temporary file holding it is left\n"
    "behind. The packet file is readable by its owner only.\n"
    "\n"
    "Exit status: 0 when the request was written, 1 when there is nothing to\n"
    "request or it cannot be written, 2 on bad use.\n";

constexpr const char* DefaultRobotName = "AreaFix";
constexpr const char* PasswordVariable = "ZOVEK_AREAFIX_PASSWORD";
constexpr const char* StandardInputName = "-";
constexpr const char* PasswordPlaceholder = "<your AreaFix password>";
// The name our messages come from.
constexpr const char* FromName = "Zovek";
constexpr const char* TearLine = "---";
// A request of our own making stays small: 50 lines of at most a few dozen
// bytes is well within what any AreaFix reads in one message (crashmail's
// own replies, by comparison, default to 100 lines and more).
constexpr size_t RequestsPerMessage = 50;
// How many packet names to try before giving up on a DIR that holds them.
constexpr int PacketNameTries = 16;
// The packet holds the password: its owner alone reads it.
constexpr mode_t PacketPermissions = 0600;
constexpr int CreateNewFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
// A password line read from a file or standard input is at most this long;
// a longer one is refused, not read whole.
constexpr size_t PasswordLineMost = 256;

struct AreafixOptions {
    std::string uplink;
    std::string from;
    std::string to = DefaultRobotName;
    std::string passwordFile;
    RunRequest runs;
    std::string packet;
    bool text = false;
};

// The password is cleared from memory when it is no longer needed.
struct Password {
    std::string text;
    ~Password() {
        volatile char* bytes = text.data();
        for (size_t i = 0; i < text.size(); ++i) {
            bytes[i] = '\0';
        }
    }
};

// Why a password cannot be a subject, without naming it; "" when it can.
std::string PasswordProblem(const std::string& password) {
    if (password.empty()) {
        return "is empty";
    }
    if (password.size() > MessageSubjectMost) {
        return "is longer than the " + std::to_string(MessageSubjectMost) +
               " characters a message subject holds";
    }
    for (const char c : password) {
        if (IsControlByte(c)) {
            return "holds a control character";
        }
    }
    return std::string();
}

// The first line of the file (or standard input), without its line end.
bool ReadPasswordLine(const std::string& file, std::string* password, std::string* error) {
    const bool standardInput = file == StandardInputName;
    FILE* stream = standardInput ? stdin : std::fopen(file.c_str(), "rb");
    if (stream == nullptr) {
        *error = "--password-file: " + file + ": " + std::strerror(errno);
        return false;
    }
    std::string line;
    bool ended = false;
    int c = 0;
    while (line.size() <= PasswordLineMost && (c = std::fgetc(stream)) != EOF) {
        if (c == '\n') {
            ended = true;
            break;
        }
        line += static_cast<char>(c);
    }
    const bool failed = std::ferror(stream) != 0;
    if (!standardInput) {
        std::fclose(stream);
    }
    if (!ended && line.size() > PasswordLineMost) {
        *error = "--password-file: the first line of " + file + " is longer than " +
                 std::to_string(PasswordLineMost) + " bytes";
        return false;
    }
    if (failed) {
        *error = "--password-file: " + file + ": read error";
        return false;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    password->swap(line);
    return true;
}

bool ReadPassword(const AreafixOptions& options, Password* password, std::string* error) {
    std::string source;
    if (!options.passwordFile.empty()) {
        if (!ReadPasswordLine(options.passwordFile, &password->text, error)) {
            return false;
        }
        source = "the password in " + options.passwordFile;
    } else {
        const char* variable = std::getenv(PasswordVariable);
        if (variable == nullptr) {
            *error = std::string(
                         "needs the AreaFix password: --password-file FILE (- for "
                         "standard input) or the environment variable ") +
                     PasswordVariable + "; it is never taken from the command line";
            return false;
        }
        password->text = variable;
        source = std::string("the password in ") + PasswordVariable;
    }
    const std::string problem = PasswordProblem(password->text);
    if (!problem.empty()) {
        *error = source + " " + problem;
        return false;
    }
    return true;
}

constexpr RunWords AreafixRunWords = {
    "nothing to request", "--all requests the echoes of every run that was not",
    "--all requests the echoes of every run that was not taken back"};

// A tag an AreaFix reads as one word: no blank, no control byte.
bool RequestableTag(const std::string& tag) {
    for (const char c : tag) {
        if (c == ' ' || IsControlByte(c)) {
            return false;
        }
    }
    return !tag.empty();
}

// The request messages, made as the tags come, RequestsPerMessage to a
// message: printed as each is full (--text) or kept for the packet.
class Requests {
  public:
    Requests(const AreafixOptions& options, const std::string& subject, uint32_t firstSerial)
        : options_(options), subject_(subject), serial_(firstSerial) {}

    // A tag of the journal, in journal order: requested once, and left out
    // with a note when an AreaFix cannot read it.
    void Add(const std::string& tag) {
        if (!seen_.Insert(tag)) {
            return;
        }
        if (!RequestableTag(tag)) {
            std::fprintf(stderr,
                         "zovekcfg: %s: note: %s left out: an AreaFix reads a tag with a blank "
                         "or a control character as something else\n",
                         CommandName, Cp437ForTerminal(Quoted(tag)).c_str());
            return;
        }
        pending_.push_back("+" + tag);
        ++tags_;
        if (pending_.size() == RequestsPerMessage) {
            Flush();
        }
    }
    // The last message, with the requests that did not fill one.
    void Finish() {
        if (!pending_.empty()) {
            Flush();
        }
    }

    size_t tags() const { return tags_; }
    size_t messageCount() const { return messageCount_; }
    const std::vector<Netmail>& messages() const { return messages_; }

  private:
    void Flush() {
        Netmail message{options_.to, FromName, subject_,
                        serial_ + static_cast<uint32_t>(messageCount_), std::move(pending_)};
        pending_.clear();
        message.lines.push_back(TearLine);
        if (options_.text) {
            Print(message);
        } else {
            messages_.push_back(std::move(message));
        }
        ++messageCount_;
    }
    void Print(const Netmail& message) const {
        if (messageCount_ != 0) {
            std::fputc('\n', stdout);
        }
        std::printf("To: %s, %s\nFrom: %s\nSubject: %s\n\n", Utf8ForTerminal(options_.to).c_str(),
                    options_.uplink.c_str(), options_.from.c_str(), PasswordPlaceholder);
        for (const std::string& line : message.lines) {
            std::printf("%s\n", Cp437ForTerminal(line).c_str());
        }
    }

    const AreafixOptions& options_;
    const std::string& subject_;
    const uint32_t serial_;
    TagSet seen_;
    std::vector<std::string> pending_;
    std::vector<Netmail> messages_;
    size_t tags_ = 0;
    size_t messageCount_ = 0;
};

PacketTime LocalPacketTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon),
            static_cast<uint16_t>(local.tm_mday),        static_cast<uint16_t>(local.tm_hour),
            static_cast<uint16_t>(local.tm_min),         static_cast<uint16_t>(local.tm_sec)};
}

// Signals that would end the program mid-write are held off while the
// packet is written, so no temporary file with the password is left.
class HeldSignals {
  public:
    HeldSignals() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            sigaddset(&held, signal);
        }
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~HeldSignals() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

  private:
    sigset_t before_;
};

// Gives the file from the name to, unless a file has that name already
// (false with EEXIST): rename(2) would replace that file. renameat2's
// RENAME_NOREPLACE does it in one step; a file system without it gets
// link(2), which refuses an existing name too, and the old name removed.
bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    if (link(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    HostUnlink(from.c_str());
    return true;
}

// Writes bytes to a temporary file in directory, then gives it a new name
// NNNNNNNN.pkt there, never one a file has already. The temporary name ends
// in .tmp, which no tosser tosses.
bool WritePacket(const std::string& directory, const std::string& bytes, std::string* written,
                 std::string* error) {
    const std::string base =
        directory.empty() || directory.back() == '/' ? directory : directory + "/";
    std::random_device random;
    HeldSignals held;
    const std::string temporary =
        base + "." + std::to_string(getpid()) + "-" + std::to_string(random()) + ".pkt.tmp";
    const int fd = HostOpen(temporary.c_str(), CreateNewFlags, PacketPermissions);
    if (fd < 0) {
        *error = "--packet: cannot create a file in " + directory + ": " + std::strerror(errno);
        return false;
    }
    bool ok = HostWriteAll(fd, temporary.c_str(), bytes.data(), bytes.size()) &&
              HostFlushFile(fd, temporary.c_str()) == 0;
    int reason = errno;
    if (HostClose(fd, temporary.c_str()) != 0 && ok) {
        ok = false;
        reason = errno;
    }
    if (!ok) {
        HostUnlink(temporary.c_str());
        *error = "--packet: cannot write the packet in " + directory + ": " + std::strerror(reason);
        return false;
    }
    for (int attempt = 0; attempt < PacketNameTries; ++attempt) {
        char name[16];
        std::snprintf(name, sizeof name, "%08x.pkt", static_cast<unsigned>(random()));
        const std::string target = base + name;
        if (RenameWithoutReplacing(temporary, target)) {
            *written = target;
            return true;
        }
        if (errno != EEXIST) {
            reason = errno;
            HostUnlink(temporary.c_str());
            *error =
                "--packet: cannot name the packet in " + directory + ": " + std::strerror(reason);
            return false;
        }
    }
    HostUnlink(temporary.c_str());
    *error = "--packet: no free packet name in " + directory;
    return false;
}

int CheckOptions(const AreafixOptions& options) {
    for (const auto& [name, value] :
         {std::pair<const char*, const std::string*>{"--uplink", &options.uplink},
          {"--from", &options.from}}) {
        if (value->empty()) {
            return UsageError(CommandName, std::string("needs ") + name + " ZONE:NET/NODE[.POINT]");
        }
        if (!IsFidoAddress(*value)) {
            return UsageError(CommandName, std::string(name) + ": " + Quoted(*value) +
                                               " is not an address ZONE:NET/NODE[.POINT]");
        }
    }
    bool plainName = !options.to.empty() && options.to.size() <= MessageNameMost;
    for (const char c : options.to) {
        plainName = plainName && !IsControlByte(c);
    }
    if (!plainName) {
        return UsageError(CommandName, "--to: a name of 1 to " + std::to_string(MessageNameMost) +
                                           " characters, none a control character");
    }

    if (const std::string problem = RunRequestProblem(options.runs); !problem.empty()) {
        return UsageError(CommandName, problem);
    }
    if (options.text == !options.packet.empty()) {
        return UsageError(CommandName, "needs one of --packet DIR and --text");
    }
    return CfgExitSuccess;
}

int RunAreafix(const AreafixOptions& options) {
    if (const int status = CheckOptions(options); status != CfgExitSuccess) {
        return status;
    }
    Password password;
    std::string error;
    if (!options.text && !ReadPassword(options, &password, &error)) {
        return UsageError(CommandName, error);
    }
    // First the runs, their areas only counted; then the tags of the runs
    // chosen, read from the journal one by one.
    JournalReading reading;
    if (!ReadJournalRunsHere(&reading, &error)) {
        return Failure(CommandName, error);
    }
    const std::vector<JournalRun>& runs = reading.runs;
    for (const JournalSkip& skip : reading.skipped) {
        std::fprintf(stderr, "zovekcfg: %s: note: %s\n", CommandName,
                     Utf8ForTerminal(JournalSkipText(skip)).c_str());
    }
    std::vector<size_t> chosen;
    if (!ChooseRuns(runs, options.runs, AreafixRunWords, &chosen, &error)) {
        return Failure(CommandName, error);
    }
    std::random_device random;
    const std::string placeholder = PasswordPlaceholder;
    Requests requests(options, options.text ? placeholder : password.text,
                      options.text ? 0 : static_cast<uint32_t>(random()));
    for (const size_t i : chosen) {
        if (!ForEachAreaLeft(
                runs, i,
                [&](const JournalArea& area, std::string*) {
                    requests.Add(area.tag);
                    return true;
                },
                &error)) {
            return Failure(CommandName, error);
        }
    }
    requests.Finish();
    if (requests.tags() == 0) {
        return Failure(CommandName, "nothing to request: every tag was left out");
    }
    if (options.text) {
        return CfgExitSuccess;
    }
    Password packet{NetmailPacket(ParseFidoAddress(options.from), ParseFidoAddress(options.uplink),
                                  LocalPacketTime(), requests.messages())};
    std::string written;
    if (!WritePacket(options.packet, packet.text, &written, &error)) {
        return Failure(CommandName, error);
    }
    const size_t tags = requests.tags();
    const size_t messages = requests.messageCount();
    std::printf("Wrote %s: %zu %s for %s at %s in %zu %s.\n", written.c_str(), tags,
                tags == 1 ? "request" : "requests", Utf8ForTerminal(options.to).c_str(),
                options.uplink.c_str(), messages, messages == 1 ? "message" : "messages");
    return CfgExitSuccess;
}

CommandAction DefineAreafix(CLI::App* parser) {
    auto options = std::make_shared<AreafixOptions>();
    AddValueOption(parser, "--uplink", &options->uplink, "an address ZONE:NET/NODE[.POINT]");
    AddValueOption(parser, "--from", &options->from, "an address ZONE:NET/NODE[.POINT]");
    AddValueOption(parser, "--to", &options->to, "a name");
    AddValueOption(parser, "--password-file", &options->passwordFile,
                   "a file, or - for standard input");
    AddValueOption(parser, "--run", &options->runs.number, "a run number");
    AddValueOption(parser, "--packet", &options->packet, "a directory");
    AddFlag(parser, "--all", &options->runs.all);
    AddFlag(parser, "--text", &options->text);
    return [options] { return RunAreafix(*options); };
}

}  // namespace

// A stray argument is not shown: it may be the password, typed where it
// must not go.
const Command AreafixCommand = {CommandName, AreafixHelp,
                                [](const std::string& /*argument*/) {
                                    return std::string(
                                               "takes no arguments (the password is read from "
                                               "--password-file or ") +
                                           PasswordVariable + ", never from the command line)";
                                },
                                DefineAreafix};
