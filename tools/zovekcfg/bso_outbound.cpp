#include "tools/zovekcfg/bso_outbound.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/host_io.h"
#include "tools/zovekcfg/ftn_packet.h"
#include "tools/zovekcfg/secret_file.h"

namespace {

struct FlavourName {
    Flavour flavour;
    const char* name;
    const char* packetExtension;  // of the netmail packet
    const char* flowExtension;    // of the flow file that names files to send
};
// FTS-5005's flavours.
constexpr FlavourName Flavours[] = {
    {Flavour::Normal, "normal", ".out", ".flo"},
    {Flavour::Crash, "crash", ".cut", ".clo"},
    {Flavour::Hold, "hold", ".hut", ".hlo"},
    {Flavour::Direct, "direct", ".dut", ".dlo"},
};

// FTS-5005: another zone's outbound is the default one's name with the zone
// as three hexadecimal digits for its extension, so zones end at FFFh.
constexpr unsigned ZoneExtensionMost = 0xFFF;
constexpr int ZoneDigits = 3;
constexpr int NetDigits = 4;
constexpr int NodeDigits = 4;
constexpr int PointDigits = 8;
constexpr const char* PointDirectoryExtension = ".pnt";
constexpr const char* BusyExtension = ".bsy";
// The flow file's mark before a name: send the file, then remove it.
constexpr char SendAndRemove = '^';
constexpr mode_t DirectoryPermissions = 0755;
constexpr mode_t FlowFilePermissions = 0600;
constexpr size_t ReadChunk = 4096;

const FlavourName& NamesOf(Flavour flavour) {
    for (const FlavourName& known : Flavours) {
        if (known.flavour == flavour) {
            return known;
        }
    }
    return Flavours[0];
}

std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

std::string Reason(int error) {
    return std::strerror(error);
}

// Makes directory unless it is there.
bool MakeDirectory(const std::string& directory, std::string* error) {
    if (HostMakeDirectory(directory.c_str(), DirectoryPermissions) == 0 || errno == EEXIST) {
        return true;
    }
    *error = "cannot make " + directory + ": " + Reason(errno);
    return false;
}

// The node's busy flag, taken as a mailer takes it (created new, O_EXCL,
// holding our process id) and removed when this ends.
class BusyFlag {
  public:
    ~BusyFlag() {
        if (!path_.empty()) {
            HostUnlink(path_.c_str());
        }
    }
    // 1 taken, 0 another holds it, -1 it cannot be made (errno).
    int Take(const std::string& path) {
        const int fd = HostOpen(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            return errno == EEXIST ? 0 : -1;
        }
        path_ = path;
        const std::string pid = std::to_string(getpid()) + "\n";
        HostWriteAll(fd, path.c_str(), pid.data(), pid.size());
        HostClose(fd, path.c_str());
        return 1;
    }

  private:
    std::string path_;
};

// The whole of a regular file (not followed through a link); false with
// errno.
bool ReadWaitingFile(const std::string& path, SecretText* bytes) {
    const int fd = HostOpen(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    struct stat info;
    bool ok = HostFileStatus(fd, path.c_str(), &info) == 0;
    if (ok && !S_ISREG(info.st_mode)) {
        errno = EINVAL;
        ok = false;
    }
    char chunk[ReadChunk];
    while (ok) {
        const ssize_t got = HostRead(fd, path.c_str(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        bytes->append(chunk, static_cast<size_t>(got));
    }
    const int reason = errno;
    WipeBytes(chunk, sizeof chunk);
    HostClose(fd, path.c_str());
    errno = reason;
    return ok;
}

// Whether our messages can join the waiting packet: the same sender,
// receiver and packet password in both headers, its messages whole.
bool CanAppend(const SecretText& waiting, const SecretText& ours) {
    PacketHeading theirs;
    PacketHeading mine;
    if (!ReadPacketHeading(waiting, &theirs) || !ReadPacketHeading(ours, &mine)) {
        return false;
    }
    const auto same = [](const FidoAddress& a, const FidoAddress& b) {
        return a.zone == b.zone && a.net == b.net && a.node == b.node && a.point == b.point;
    };
    return same(theirs.orig, mine.orig) && same(theirs.dest, mine.dest) &&
           theirs.password.view() == mine.password.view() &&
           PacketEndOffset(waiting) != std::string_view::npos;
}

// The waiting packet with our messages after its own, then the end.
SecretText Appended(const SecretText& waiting, const SecretText& ours) {
    SecretText whole;
    const size_t end = PacketEndOffset(waiting);
    whole.reserve(end + ours.size() - PacketHeaderSize);
    whole.append(waiting.view().substr(0, end));
    whole.append(ours.view().substr(PacketHeaderSize));
    return whole;
}

// Our packet under a new name NNNNNNNN.pkt beside the waiting one, and a
// line for it in the node's flow file.
Placement PlaceBeside(const OutboundPlace& place, Flavour flavour, SecretFile* file,
                      std::string* error) {
    Placement placement;
    if (!file->NameNewPacket(place.directory, &placement.packet)) {
        *error = errno == EEXIST
                     ? "no free packet name in " + place.directory
                     : "cannot name the packet in " + place.directory + ": " + Reason(errno);
        return placement;
    }
    std::string absolute;
    if (HostResolvePath(placement.packet.c_str(), &absolute) != 0) {
        *error = "cannot resolve " + placement.packet + ": " + Reason(errno);
        HostUnlink(placement.packet.c_str());
        return placement;
    }
    placement.flowFile = place.directory + place.stem + NamesOf(flavour).flowExtension;
    const std::string line = SendAndRemove + absolute + "\n";
    const int fd = HostOpen(placement.flowFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                            FlowFilePermissions);
    bool ok = fd >= 0 && HostWriteAll(fd, placement.flowFile.c_str(), line.data(), line.size()) &&
              HostFlushFile(fd, placement.flowFile.c_str()) == 0;
    const int reason = errno;
    if (fd >= 0 && HostClose(fd, placement.flowFile.c_str()) != 0 && ok) {
        ok = false;
    }
    if (!ok) {
        *error = "cannot add to " + placement.flowFile + ": " + Reason(reason);
        HostUnlink(placement.packet.c_str());
        return placement;
    }
    placement.how = Placed::Beside;
    return placement;
}

}  // namespace

bool ParseFlavour(const std::string& name, Flavour* flavour) {
    for (const FlavourName& known : Flavours) {
        if (name == known.name) {
            *flavour = known.flavour;
            return true;
        }
    }
    return false;
}

const char* FlavourNames() {
    return "normal|crash|hold|direct";
}

bool FindOutboundPlace(const std::string& outbound, uint16_t defaultZone, const FidoAddress& node,
                       OutboundPlace* place, std::string* error) {
    std::string base = outbound;
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    if (node.zone != defaultZone) {
        if (node.zone > ZoneExtensionMost) {
            *error = "zone " + std::to_string(node.zone) +
                     " has no outbound of its own (FTS-5005 names zones up to 4095)";
            return false;
        }
        base += '.';
        base += Hex(node.zone, ZoneDigits);
    }
    place->zoneDirectory = base + "/";
    const std::string nodeStem = Hex(node.net, NetDigits) + Hex(node.node, NodeDigits);
    if (node.point == 0) {
        place->directory = place->zoneDirectory;
        place->stem = nodeStem;
    } else {
        place->directory = place->zoneDirectory + nodeStem + PointDirectoryExtension + "/";
        place->stem = Hex(node.point, PointDigits);
    }
    return true;
}

Placement PlaceInOutbound(const OutboundPlace& place, Flavour flavour, const SecretText& packet,
                          std::string* error) {
    Placement placement;
    HeldSignals held;
    if (!MakeDirectory(place.zoneDirectory, error) || !MakeDirectory(place.directory, error)) {
        return placement;
    }
    const std::string busyPath = place.directory + place.stem + BusyExtension;
    BusyFlag busy;
    const int taken = busy.Take(busyPath);
    if (taken <= 0) {
        placement.how = taken == 0 ? Placed::Busy : Placed::Failed;
        *error = taken == 0 ? busyPath + " is there: a mailer is in a session with the node"
                            : "cannot make " + busyPath + ": " + Reason(errno);
        return placement;
    }
    const std::string packetPath = place.directory + place.stem + NamesOf(flavour).packetExtension;
    SecretFile file;
    if (!file.Create(place.directory) || !file.Write(packet)) {
        *error = "cannot write the packet in " + place.directory + ": " + Reason(errno);
        return placement;
    }
    if (file.Name(packetPath)) {
        placement.how = Placed::New;
        placement.packet = packetPath;
        return placement;
    }
    if (errno != EEXIST) {
        *error = "cannot name the packet " + packetPath + ": " + Reason(errno);
        return placement;
    }
    SecretText waiting;
    if (!ReadWaitingFile(packetPath, &waiting)) {
        *error = "cannot read the waiting packet " + packetPath + ": " + Reason(errno);
        return placement;
    }
    if (!CanAppend(waiting, packet)) {
        return PlaceBeside(place, flavour, &file, error);
    }
    SecretFile whole;
    if (!whole.Create(place.directory) || !whole.Write(Appended(waiting, packet)) ||
        !whole.Replace(packetPath)) {
        *error = "cannot add to the waiting packet " + packetPath + ": " + Reason(errno);
        return placement;
    }
    placement.how = Placed::Appended;
    placement.packet = packetPath;
    return placement;
}
