/*
 * Turns echo tags into AreaFix request netmails and prints them, puts them in a packet file or
 * hands them to the outbound. RunAreafix drives it all: it settles the network and checks the
 * options, picks runs from the journal, fills options not given from the runs' network, then reads
 * the passwords. After that the tags go one by one through a Requests object, which drops doubles
 * and cuts them into messages. With --text each message is printed as soon as it is full;
 * otherwise the messages are held until all tags are read and then become one packet. The order
 * matters because the network is known from the chosen runs, and the passwords' files may be known
 * from the network.
 */
#include "tools/zovekcfg/areafix_command.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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
#include "tools/zovekcfg/bso_outbound.h"
#include "tools/zovekcfg/ftn_packet.h"
#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/list_changes.h"
#include "tools/zovekcfg/network_choice.h"
#include "tools/zovekcfg/run_choice.h"
#include "tools/zovekcfg/secret_file.h"
#include "tools/zovekcfg/secret_text.h"
#include "tools/zovekcfg/tag_set.h"
#include "tools/zovekcfg/text_codec.h"
#include "tools/zovekcfg/tosser_lines.h"

namespace {

// Leads each error and note of the command and is also its name in the command table below.
constexpr const char* CommandName = "areafix";

// The numbers, names and variables in this text are typed by hand. A change to RequestsPerMessage,
// DefaultRobotName or one of the two password variables must be repeated here.
const char* const AreafixHelp =
    "Usage: zovekcfg areafix --uplink ADDRESS --from ADDRESS [--password-file FILE]\n"
    "                        [--packet-password-file FILE] [--to NAME]\n"
    "                        [--all | --run N] [--network NAME]\n"
    "                        (--outbound DIR [--flavour F] [--default-zone Z]\n"
    "                         | --packet DIR | --text)\n"
    "                        [--listed | --unlink-gone] [ECHOLIST]\n"
    "\n"
    "Write the AreaFix request that links this node to the echoes zovek added in\n"
    "its last run: a netmail to the uplink's AreaFix, its subject the AreaFix\n"
    "password, its text one +TAG line per echo. A long list is split over\n"
    "several messages of at most 50 requests each. The echoes come from the run\n"
    "journal ZOVEK.LOG in the current directory.\n"
    "\n"
    "  --uplink ADDRESS     the uplink, ZONE:NET/NODE[.POINT]\n"
    "  --from ADDRESS       this node's address the uplink knows\n"
    "  --to NAME            the name of the uplink's robot (default AreaFix)\n"
    "  --password-file FILE the AreaFix password: the first line of FILE, or of\n"
    "                       standard input for -; without it, the environment\n"
    "                       variable ZOVEK_AREAFIX_PASSWORD. Never on the command\n"
    "                       line, where any user's ps shows it.\n"
    "  --packet-password-file FILE\n"
    "                       the packet password of the link (at most 8\n"
    "                       characters), read the same way; without it,\n"
    "                       ZOVEK_PACKET_PASSWORD; without either, none\n"
    "  --all                every echo of every run that was not taken back\n"
    "  --run N              the echoes of the N-th run of the journal (1 is the\n"
    "                       oldest)\n"
    "  --network NAME       the echoes of the runs of zovek.ini's network NAME\n"
    "                       alone; its first uplink, its aka and its password\n"
    "                       files stand for --uplink, --from and the password\n"
    "                       options not given. Without it, the network the runs\n"
    "                       chosen went by, when they went by one\n"
    "  --outbound DIR       put the request where a BinkleyTerm-style mailer\n"
    "                       (binkd and most others) sends it to the uplink at its\n"
    "                       next session: DIR is the outbound of the default zone\n"
    "  --flavour F          the packet's flavour there: normal (default), crash,\n"
    "                       hold or direct\n"
    "  --default-zone Z     the zone whose outbound DIR is (default: the zone of\n"
    "                       --from); another zone's is DIR.ZZZ\n"
    "  --packet DIR         write a type 2+ packet under a new name NNNNNNNN.pkt in\n"
    "                       DIR (a tosser's or a mailer's plain inbound)\n"
    "  --text               print the messages for sending by hand, the password\n"
    "                       shown as a placeholder\n"
    "  --listed             also request the echoes of the list that MAREAS.DAT\n"
    "                       carried before, found by their base names (FIDONEWS)\n"
    "  --unlink-gone        request -TAG, the uplink dropping the link, for each\n"
    "                       echo a run of the network added that its list no\n"
    "                       longer has (see zovekcfg changes); the areas stay\n"
    "  ECHOLIST             the list --listed and --unlink-gone read (and the\n"
    "                       network whose echolist it is, as for 'zovek\n"
    "                       ECHOLIST'); without it, the network's list, else the\n"
    "                       last run's\n"
    "\n"
    "The passwords are written into the packet alone: not to standard output or\n"
    "standard error, not to the journal, and no file holding them is left\n"
    "behind. The packet file is readable by its owner only.\n"
    "\n"
    "Exit status: 0 when the request was written, 1 when there is nothing to\n"
    "request or it cannot be written (the uplink's busy flag in the outbound\n"
    "included), 2 on bad use.\n";

constexpr const char* DefaultRobotName = "AreaFix";
constexpr const char* PasswordVariable = "ZOVEK_AREAFIX_PASSWORD";
constexpr const char* PacketPasswordVariable = "ZOVEK_PACKET_PASSWORD";
constexpr const char* StandardInputName = "-";
// Print puts this on the Subject line, so --text needs no password at all and reads none.
constexpr const char* PasswordPlaceholder = "<your AreaFix password>";
// The name our messages come from.
constexpr const char* FromName = "Zovek";
// A request of our own making stays small: 50 lines of at most a few dozen
// bytes is well within what any AreaFix reads in one message (crashmail's
// own replies, by comparison, default to 100 lines and more).
constexpr size_t RequestsPerMessage = 50;
// A password line read from a file or standard input is at most this long;
// a longer one is refused, not read whole.
constexpr size_t PasswordLineMost = 256;
// The highest zone that fits the 16 bits of a zone, which makes the narrowing cast in DefaultZone
// lossless.
constexpr unsigned ZoneMost = 0xFFFF;

// The parser fills these in. An empty string means that the option was not given, and both the
// checks and TakeNetworkSettings rely on that: a network's setting goes into an empty field and
// leaves a filled one alone.
struct AreafixOptions {
    std::string uplink;
    std::string from;
    // Filled from the start, so an empty name can come from the command line alone, and
    // CheckOptions refuses it.
    std::string to = DefaultRobotName;
    std::string passwordFile;
    std::string packetPasswordFile;
    RunRequest runs;
    NetworkRequest network;
    std::string packet;
    std::string outbound;
    std::string flavour;
    std::string defaultZone;
    bool text = false;
    bool listed = false;
    bool unlinkGone = false;
    std::string echolist;  // the list of --listed or --unlink-gone; "": the network's or the run's
};

// One of the two passwords: where it comes from and what it may be.
struct PasswordKind {
    // The option and the variable are named in the messages too, so an error tells the user where
    // the password was looked for.
    const char* fileOption;
    const char* variable;
    const char* what;    // "the AreaFix password"
    size_t most;         // characters
    const char* holder;  // what holds at most that many
};
// The limit is that of a message subject because the request carries this password as its subject.
constexpr PasswordKind AreafixPassword = {"--password-file", PasswordVariable,
                                          "the AreaFix password", MessageSubjectMost,
                                          "a message subject"};
// This one goes to NetmailPacket for the packet itself, not into any message, hence its own limit.
constexpr PasswordKind PacketPassword = {"--packet-password-file", PacketPasswordVariable,
                                         "the packet password", PacketPasswordSize,
                                         "a packet header"};

// Why a password cannot be used, without naming it; "" when it can.
std::string PasswordProblem(const PasswordKind& kind, const SecretText& password) {
    // A variable that is set but empty ends here as an error. It does not count as a password left
    // out, not even for the optional packet password.
    if (password.empty()) {
        return "is empty";
    }
    // Compared before the packet is built, so a long password is refused with a reason instead of
    // being cut to fit.
    if (password.size() > kind.most) {
        return "is longer than the " + std::to_string(kind.most) + " characters " + kind.holder +
               " holds";
    }
    for (const char c : password.view()) {
        if (IsControlByte(c)) {
            return "holds a control character";
        }
    }
    return std::string();
}

// The password from its file, or else its variable. With neither, required
// says whether that is an error; a password that is not there is left empty.
bool ReadPassword(const PasswordKind& kind, const std::string& file, bool required,
                  SecretText* password, std::string* error) {
    // Says where the password came from, for the error below. The finished message reads like "the
    // packet password in ZOVEK_PACKET_PASSWORD is empty" and holds no part of the password.
    std::string source;
    // A file wins over the variable: once one is named, a failure to read it is an error and the
    // variable is not tried instead.
    if (!file.empty()) {
        if (!ReadSecretLine(kind.fileOption, file, PasswordLineMost, password, error)) {
            return false;
        }
        source = std::string(kind.what) + " in " + file;
    } else {
        const char* variable = std::getenv(kind.variable);
        if (variable == nullptr) {
            if (required) {
                *error = std::string("needs ") + kind.what + ": " + kind.fileOption +
                         " FILE (- for standard input) or the environment variable " +
                         kind.variable + "; it is never taken from the command line";
            }
            // With no source at all, a required password fails with the message just made, while
            // an optional one succeeds and *password stays as the caller passed it.
            return !required;
        }
        *password = SecretText(variable);
        source = std::string(kind.what) + " in " + kind.variable;
    }
    // Both sources meet here, so a password from the environment obeys the same limits as one from
    // a file.
    const std::string problem = PasswordProblem(kind, *password);
    if (!problem.empty()) {
        *error = source + " " + problem;
        return false;
    }
    return true;
}

// A tag an AreaFix reads as one word: no blank, no control byte.
bool RequestableTag(const std::string& tag) {
    // Other bytes pass as they are, so a tag need not be ASCII. An empty tag never enters the loop
    // and is refused by the return below.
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
    // Options and subject are kept as references, so both must outlive this object. Serials run on
    // from firstSerial, one per message.
    Requests(const AreafixOptions& options, const SecretText& subject, uint32_t firstSerial)
        : options_(options), subject_(subject), serial_(firstSerial) {}

    // A tag of the journal, in journal order, as the echolist gave it (UTF-8
    // with utf8, else code page 437): requested once, its bytes as they are,
    // and left out with a note when an AreaFix cannot read it.
    // mark: '+' links the echo, '-' drops it.
    void Add(const std::string& tag, bool utf8, char mark = '+') {
        // The tag is remembered before it is judged, so a tag that cannot be requested gets its
        // note once, however many runs added it. The mark is not part of what is compared: a tag
        // added with '+' would block a later '-' for it.
        if (!seen_.Insert(tag)) {
            return;
        }
        if (!RequestableTag(tag)) {
            std::fprintf(stderr,
                         "zovekcfg: %s: note: %s left out: an AreaFix reads a tag with a blank "
                         "or a control character as something else\n",
                         CommandName, TextForTerminal(Quoted(tag), utf8).c_str());
            return;
        }
        // The mark becomes part of the line: '+' and FIDONEWS give "+FIDONEWS".
        pending_.push_back(mark + tag);
        // Kept in step with pending_, one entry per line, because Print needs to know how to
        // decode each tag for the terminal.
        pendingUtf8_.push_back(utf8);
        ++tags_;
        // Flushing at exactly the limit keeps pending_ below it between calls. With 120 tags,
        // messages go out after the 50th and the 100th, and Finish sends the last 20.
        if (pending_.size() == RequestsPerMessage) {
            Flush();
        }
    }
    // The last message, with the requests that did not fill one.
    void Finish() {
        // When the count is a multiple of RequestsPerMessage nothing is pending, and no empty
        // message is made.
        if (!pending_.empty()) {
            Flush();
        }
    }

    // Counts the requests accepted, not the tags offered: doubles and tags left out are not in it.
    size_t tags() const { return tags_; }
    size_t messageCount() const { return messageCount_; }
    const std::vector<Netmail>& messages() const { return messages_; }

  private:
    // Makes one message of the pending lines. The caller sees to it that there is at least one.
    void Flush() {
        // The count of messages already made is the offset of the serial: a first serial of 1000
        // gives 1000, 1001, 1002. The sum is unsigned, so it wraps past the top without harm.
        Netmail message{options_.to, FromName, subject_,
                        serial_ + static_cast<uint32_t>(messageCount_), std::move(pending_)};
        // A moved-from vector is valid but its content is not specified; clearing it makes it
        // surely empty for the next message.
        pending_.clear();
        if (options_.text) {
            Print(message);
            // Cleared after Print, which still reads the flags of this message's lines.
            pendingUtf8_.clear();
        } else {
            messages_.push_back(std::move(message));
        }
        // Raised last, since both the serial above and Print's blank line go by the number of
        // messages before this one.
        ++messageCount_;
    }
    // Prints one message for sending by hand. The subject it shows is the placeholder, whatever
    // message holds.
    void Print(const Netmail& message) const {
        // A blank line goes between messages, so none comes before the first.
        if (messageCount_ != 0) {
            std::fputc('\n', stdout);
        }
        std::printf("To: %s, %s\nFrom: %s\nSubject: %s\n\n", Utf8ForTerminal(options_.to).c_str(),
                    options_.uplink.c_str(), options_.from.c_str(), PasswordPlaceholder);
        for (size_t i = 0; i < message.lines.size(); ++i) {
            // A line without a flag is taken as not UTF-8 rather than read past the end of the
            // vector.
            const bool utf8 = i < pendingUtf8_.size() && pendingUtf8_[i];
            std::printf("%s\n", TextForTerminal(message.lines[i], utf8).c_str());
        }
    }

    // A reference to RunAreafix's own copy of the options, with the network's settings already
    // filled in.
    const AreafixOptions& options_;
    const SecretText& subject_;
    const uint32_t serial_;
    // Covers the whole request and not one message, so a tag is not repeated in a later message
    // either.
    TagSet seen_;
    std::vector<std::string> pending_;
    std::vector<bool> pendingUtf8_;  // --text: which of pending_ are UTF-8
    // Stays empty with --text, where messages are printed and dropped; messageCount_ counts them
    // in both cases.
    std::vector<Netmail> messages_;
    size_t tags_ = 0;
    size_t messageCount_ = 0;
};

// The local time now, in the fields a packet takes. The year is made whole (a tm_year of 100 gives
// 2000), while the month stays as tm_mon counts it, 0 for January to 11 for December.
PacketTime LocalPacketTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon),
            static_cast<uint16_t>(local.tm_mday),        static_cast<uint16_t>(local.tm_hour),
            static_cast<uint16_t>(local.tm_min),         static_cast<uint16_t>(local.tm_sec)};
}

// The packet under a new name NNNNNNNN.pkt in directory; false with why.
bool WritePacket(const std::string& directory, const SecretText& bytes, std::string* written,
                 std::string* error) {
    // Declared before the file, so it is destroyed after it and covers the file's whole life on
    // each way out.
    HeldSignals held;
    SecretFile file;
    if (!file.Create(directory)) {
        *error = "--packet: cannot create a file in " + directory + ": " + std::strerror(errno);
        return false;
    }
    if (!file.Write(bytes)) {
        *error = "--packet: cannot write the packet in " + directory + ": " + std::strerror(errno);
        return false;
    }
    // Naming comes after the write has succeeded, so a name handed back in *written stands for a
    // file with all its bytes. EEXIST is told apart below because it means the names ran out, not
    // that the directory failed.
    if (!file.NameNewPacket(directory, written)) {
        *error = errno == EEXIST ? "--packet: no free packet name in " + directory
                                 : "--packet: cannot name the packet in " + directory + ": " +
                                       std::strerror(errno);
        return false;
    }
    return true;
}

// --default-zone's zone, 0 when it is not one.
uint16_t DefaultZone(const AreafixOptions& options) {
    const std::string& text = options.defaultZone;
    char* end = nullptr;
    errno = 0;
    const unsigned long zone = std::strtoul(text.c_str(), &end, 10);
    // The first character must be a digit because strtoul itself would take leading blanks and
    // signs, turning "-1" into a huge number. The end check refuses "2x", errno catches overflow,
    // and the last test refuses 65536. A plain "0" gives 0 as well, so callers can treat 0 as not
    // a zone.
    if (text.empty() || text[0] < '0' || text[0] > '9' || *end != '\0' || errno != 0 ||
        zone > ZoneMost) {
        return 0;
    }
    return static_cast<uint16_t>(zone);
}

// The uplink and our address: given, or (addresses false) still to come from
// a network's section.
int CheckAddresses(const AreafixOptions& options, bool addresses) {
    // Each option goes with its name, so the error says which of the two is missing or wrong.
    for (const auto& [name, value] :
         {std::pair<const char*, const std::string*>{"--uplink", &options.uplink},
          {"--from", &options.from}}) {
        // An address that is given is checked even when addresses is false, so a typing error
        // shows before the journal is read.
        if (value->empty() && !addresses) {
            continue;
        }
        if (value->empty()) {
            return UsageError(CommandName, std::string("needs ") + name + " ZONE:NET/NODE[.POINT]");
        }
        if (!IsFidoAddress(*value)) {
            return UsageError(CommandName, std::string(name) + ": " + Quoted(*value) +
                                               " is not an address ZONE:NET/NODE[.POINT]");
        }
    }
    return CfgExitSuccess;
}

// The options as given; addresses says whether --uplink and --from must be
// there (zovek.ini has no network to give them).
int CheckOptions(const AreafixOptions& options, bool addresses) {
    // Runs before any password or journal is read. What a network's section supplies is not here
    // yet; RunAreafix checks the addresses again once it is.
    if (const int status = CheckAddresses(options, addresses); status != CfgExitSuccess) {
        return status;
    }
    if (options.listed && options.unlinkGone) {
        return UsageError(CommandName,
                          "--listed asks for echoes and --unlink-gone drops them: "
                          "give one of them");
    }
    // The length is counted in bytes. The name goes into each message as its addressee.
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
    // Adds up three truth values, so none gives 0 and --text with --packet gives 2; both are
    // refused.
    if (options.text + !options.packet.empty() + !options.outbound.empty() != 1) {
        return UsageError(CommandName, "needs one of --outbound DIR, --packet DIR and --text");
    }
    // Parsed here just to see whether it is a flavour. PlaceRequest parses it again for the value.
    Flavour flavour;
    if (!options.flavour.empty() && !ParseFlavour(options.flavour, &flavour)) {
        return UsageError(CommandName, "--flavour: " + Quoted(options.flavour) + " is not one of " +
                                           FlavourNames());
    }
    if (!options.defaultZone.empty() && DefaultZone(options) == 0) {
        return UsageError(CommandName, "--default-zone: " + Quoted(options.defaultZone) +
                                           " is not a zone 1 to " + std::to_string(ZoneMost));
    }
    // These two say where in an outbound the packet goes and would have no effect on --packet or
    // --text, so they are refused instead of being ignored.
    if (options.outbound.empty()) {
        for (const auto& [name, value] :
             {std::pair<const char*, const std::string*>{"--flavour", &options.flavour},
              {"--default-zone", &options.defaultZone}}) {
            if (!value->empty()) {
                return UsageError(CommandName, std::string(name) + " is for --outbound DIR");
            }
        }
    }
    if (options.text && !options.packetPasswordFile.empty()) {
        return UsageError(CommandName, "--packet-password-file: --text writes no packet");
    }
    // Each password is the first line of its source, and standard input can be that source for one
    // of them.
    if (options.passwordFile == StandardInputName &&
        options.packetPasswordFile == StandardInputName) {
        return UsageError(CommandName,
                          "--password-file and --packet-password-file cannot both be standard "
                          "input");
    }
    return CfgExitSuccess;
}

// What the packet went into, as the sysop reads it.
std::string PlacementText(const AreafixOptions& options, const std::string& written,
                          const Placement& placement) {
    // With --packet the placement was never filled in, so it must not be looked at; the path is in
    // written.
    if (options.outbound.empty()) {
        return "Wrote " + written;
    }
    switch (placement.how) {
        case Placed::Appended:
            return "Added to the packet waiting in " + placement.packet;
        case Placed::Beside:
            return "Wrote " + placement.packet + " beside the packet waiting for " +
                   options.uplink + ", named in " + placement.flowFile;
        // Busy and Failed do not get this far, because PlaceRequest has already returned a failure
        // for them.
        default:
            return "Wrote " + placement.packet;
    }
}

// The request into the uplink's place in the outbound; exit status.
int PlaceRequest(const AreafixOptions& options, const SecretText& packet, Placement* placement) {
    // Fills *placement for PlacementText and turns each way of failing into its own message. The
    // directory is looked at first, so a wrong DIR is reported as such and not as a fault of the
    // uplink's place in it.
    std::string error;
    struct stat info;
    if (HostPathStatus(options.outbound.c_str(), &info, true) != 0) {
        return Failure(CommandName,
                       "--outbound: " + options.outbound + ": " + std::strerror(errno));
    }
    if (!S_ISDIR(info.st_mode)) {
        return Failure(CommandName, "--outbound: " + options.outbound + " is not a directory");
    }
    OutboundPlace place;
    // Without --default-zone, DIR is taken as the outbound of our own zone: a --from of 2:100/1
    // gives zone 2. CheckOptions has already refused a --default-zone that would give 0.
    const uint16_t zone =
        options.defaultZone.empty() ? ParseFidoAddress(options.from).zone : DefaultZone(options);
    if (!FindOutboundPlace(options.outbound, zone, ParseFidoAddress(options.uplink), &place,
                           &error)) {
        return Failure(CommandName, "--outbound: " + error);
    }
    Flavour flavour = Flavour::Normal;
    // The result is not looked at, since CheckOptions has refused a flavour that is given and does
    // not parse.
    ParseFlavour(options.flavour, &flavour);
    *placement = PlaceInOutbound(place, flavour, packet, &error);
    // Kept apart from a plain failure because the remedy differs: the same command can be run
    // again later.
    if (placement->how == Placed::Busy) {
        return Failure(CommandName, "--outbound: " + options.uplink + " is busy: " + error +
                                        "; nothing was written: run areafix again once it is "
                                        "over");
    }
    if (placement->how == Placed::Failed) {
        return Failure(CommandName, "--outbound: " + error);
    }
    return CfgExitSuccess;
}

// What the network of the runs chosen gives for the options not given: its
// first uplink, its aka, its password files. Bad use for runs of several
// networks (a request goes to one uplink); else CfgExitSuccess.
int TakeNetworkSettings(const HostSettings& settings, const std::vector<JournalRun>& runs,
                        const std::vector<size_t>& chosen, AreafixOptions* options) {
    // Must come before the lookup below, which asks for the network of the first chosen run alone
    // and lets it stand for all of them. chosen must not be empty.
    if (const std::string several = SeveralNetworks(runs, chosen); !several.empty()) {
        return UsageError(CommandName, "the runs chosen went by several networks (" + several +
                                           "), and a request goes to one uplink; give --network "
                                           "NAME");
    }
    const NetworkSettings* network = NetworkOfRun(settings, runs[chosen.front()]);
    // A run with no network among the settings supplies nothing. The caller's second address check
    // then asks for whatever is still missing.
    if (network == nullptr) {
        return CfgExitSuccess;
    }
    // An option given on the command line is not empty and so wins over the network's setting.
    const auto take = [](std::string* option, const SettingValue& value) {
        if (option->empty()) {
            *option = value.value;
        }
    };
    // front() of an empty list is undefined, so a network without uplinks leaves --uplink as it
    // was.
    if (!network->uplinks.empty()) {
        take(&options->uplink, network->uplinks.front());
    }
    take(&options->from, network->aka);
    take(&options->passwordFile, network->areafixPasswordFile);
    // CheckOptions refuses a packet password file with --text, which writes no packet, so the
    // network's is not taken up there either.
    if (!options->text) {
        take(&options->packetPasswordFile, network->packetPasswordFile);
    }
    return CfgExitSuccess;
}

// The echoes of the list of run's network (or of run's list) that --listed
// and --unlink-gone add to the request: those MAREAS.DAT carried before,
// and those gone from the list.
int AddListed(const AreafixOptions& options, const JournalRun& run, Requests* requests) {
    ListChanges changes;
    int status = CfgExitSuccess;
    if (!CompareRunList(CommandName, options.network, run, options.echolist, &changes, &status)) {
        return status;
    }
    // Gone echoes get '-' and echoes carried before get '+'. Since the two options exclude each
    // other, one request never mixes the marks.
    for (const ListEcho& echo : options.unlinkGone ? changes.gone : changes.carriedBefore) {
        requests->Add(echo.tag, echo.utf8, options.unlinkGone ? '-' : '+');
    }
    return CfgExitSuccess;
}

// Runs the command and returns its exit status. The check for a stray ECHOLIST comes first, before
// the argument is handed to anything that might name it in a message.
int RunAreafix(const AreafixOptions& given) {
    // Worked on as a copy, because the network and the runs chosen fill in fields that were not
    // given.
    AreafixOptions options = given;
    // The argument is not shown: it may be the password, typed where it
    // must not go.
    if (!options.echolist.empty() && !options.listed && !options.unlinkGone) {
        return UsageError(CommandName,
                          "takes an ECHOLIST only for --listed or --unlink-gone (the passwords "
                          "are read from files or the environment, never from the command line)");
    }
    HostSettings settings{};
    // Comes before CheckOptions because the settings it reads decide whether --uplink and --from
    // are needed at once.
    if (int status = CfgExitSuccess;
        !TakeJournalNetwork(CommandName, &options.network, options.echolist, SettingsNeed::Sections,
                            &settings, &options.runs, &status)) {
        return status;
    }
    // With networks in the settings the addresses may still come from one, so a missing address is
    // let through until the runs are known.
    const bool networks = !settings.networks.empty();
    if (const int status = CheckOptions(options, !networks); status != CfgExitSuccess) {
        return status;
    }
    // First the runs, their areas only counted; then the tags of the runs
    // chosen, read from the journal one by one.
    JournalReading reading;
    std::vector<size_t> chosen;
    std::string error;
    // On success chosen holds indexes into runs. Later code takes its front and back without a
    // test, so it must hold at least one.
    if (!ReadChosenRuns(CommandName, options.runs, AreafixRuns, &reading, &chosen, &error)) {
        return Failure(CommandName, error);
    }
    const std::vector<JournalRun>& runs = reading.runs;
    if (networks) {
        if (const int status = TakeNetworkSettings(settings, runs, chosen, &options);
            status != CfgExitSuccess) {
            return status;
        }
        // Now both addresses must be there and well formed, whether typed or taken from the
        // network; ParseFidoAddress is called on them below without another check.
        if (const int status = CheckAddresses(options, true); status != CfgExitSuccess) {
            return status;
        }
    }
    // From here on memory may hold a password: no core dump shows it. Made
    // first, so it ends last, once every copy is wiped.
    const CoreDumpsOff noCoreDumps;
    // Declared before requests, which keeps a reference to it as the subject of each message.
    SecretText password;
    SecretText packetPassword;
    // The AreaFix password is required and the packet password is not. When the first cannot be
    // read, the second source is left untouched.
    if (!options.text &&
        (!ReadPassword(AreafixPassword, options.passwordFile, true, &password, &error) ||
         !ReadPassword(PacketPassword, options.packetPasswordFile, false, &packetPassword,
                       &error))) {
        return UsageError(CommandName, error);
    }
    std::random_device random;
    // A random start makes it unlikely that two requests made at different times use the same
    // serials. Printed messages show no serial, so 0 will do.
    Requests requests(options, password, options.text ? 0 : static_cast<uint32_t>(random()));
    // These tags come first in the request. When a chosen run also added one of them, Requests
    // drops the second.
    if (options.listed || options.unlinkGone) {
        // The list compared is that of the last run chosen, even when several were.
        if (const int status = AddListed(options, runs[chosen.back()], &requests);
            status != CfgExitSuccess) {
            return status;
        }
    }
    for (const size_t i : chosen) {
        if (options.unlinkGone) {
            break;  // the gone echoes alone
        }
        // The journal's tags are handed on as they are read. Add reports a tag it leaves out by
        // itself, so the visitor returns true for each area.
        if (!ForEachAreaLeft(
                runs, i,
                [&](const JournalArea& area, std::string*) {
                    requests.Add(area.tag, area.utf8);
                    return true;
                },
                &error)) {
            return Failure(CommandName, error);
        }
    }
    requests.Finish();
    // Tested after Finish and before anything is written, so no packet is made without requests.
    if (requests.tags() == 0) {
        return Failure(CommandName, options.unlinkGone
                                        ? "nothing to request: no echo is gone from the list"
                                        : "nothing to request: every tag was left out");
    }
    // Requests has printed each message already. Leaving here keeps the summary line out of the
    // text to be sent.
    if (options.text) {
        return CfgExitSuccess;
    }
    // Built when all tags are in, so an error while reading the journal leaves no packet. The
    // bytes hold both passwords, hence SecretText here too.
    const SecretText packet =
        NetmailPacket(ParseFidoAddress(options.from), ParseFidoAddress(options.uplink),
                      LocalPacketTime(), packetPassword, requests.messages());
    std::string written;
    // Filled by PlaceRequest alone, as written is by WritePacket. PlacementText picks between them
    // by whether --outbound was given.
    Placement placement;
    if (!options.outbound.empty()) {
        if (const int status = PlaceRequest(options, packet, &placement);
            status != CfgExitSuccess) {
            return status;
        }
    } else if (!WritePacket(options.packet, packet, &written, &error)) {
        return Failure(CommandName, error);
    }
    const size_t tags = requests.tags();
    const size_t messages = requests.messageCount();
    std::printf("%s: %zu %s for %s at %s in %zu %s.\n",
                PlacementText(options, written, placement).c_str(), tags,
                tags == 1 ? "request" : "requests", Utf8ForTerminal(options.to).c_str(),
                options.uplink.c_str(), messages, messages == 1 ? "message" : "messages");
    return CfgExitSuccess;
}

// Declares the options and returns the action to run once the command line is parsed. The parser
// keeps pointers into the options after this function returns, so they are shared and the returned
// action keeps them alive.
CommandAction DefineAreafix(CLI::App* parser) {
    auto options = std::make_shared<AreafixOptions>();
    AddValueOption(parser, "--uplink", &options->uplink, "an address ZONE:NET/NODE[.POINT]");
    AddValueOption(parser, "--from", &options->from, "an address ZONE:NET/NODE[.POINT]");
    AddValueOption(parser, "--to", &options->to, "a name");
    AddValueOption(parser, "--password-file", &options->passwordFile,
                   "a file, or - for standard input");
    AddValueOption(parser, "--packet-password-file", &options->packetPasswordFile,
                   "a file, or - for standard input");
    AddValueOption(parser, "--packet", &options->packet, "a directory");
    AddValueOption(parser, "--outbound", &options->outbound, "a directory");
    AddValueOption(parser, "--flavour", &options->flavour, FlavourNames());
    AddValueOption(parser, "--default-zone", &options->defaultZone, "a zone number");
    AddRunOptions(parser, &options->runs);
    AddNetworkOption(parser, &options->network);
    AddFlag(parser, "--text", &options->text);
    AddFlag(parser, "--listed", &options->listed);
    AddFlag(parser, "--unlink-gone", &options->unlinkGone);
    // The one positional argument. RunAreafix refuses it without --listed or --unlink-gone.
    parser->add_option("ECHOLIST", options->echolist);
    return [options] { return RunAreafix(*options); };
}

}  // namespace

// A stray argument is not shown: it may be the password, typed where it
// must not go.
const Command AreafixCommand = {CommandName, AreafixHelp,
                                [](const std::string& /*argument*/) {
                                    return std::string(
                                        "takes one ECHOLIST (the passwords are read "
                                        "from files or the environment, never from the "
                                        "command line)");
                                },
                                DefineAreafix};
