// The mailer's outbound in the BinkleyTerm style (FTS-5005): the netmail
// packet for a node as its own file there, found by the node's address.
//
//   OUTBOUND/NNNNnnnn.Xut          a node of the default zone (NNNN its net,
//                                  nnnn its node, four hexadecimal digits)
//   OUTBOUND.ZZZ/NNNNnnnn.Xut      a node of zone ZZZ (three digits)
//   ...NNNNnnnn.pnt/0000PPPP.Xut   a point, under its boss node
//
// X is the flavour (o normal, c crash, h hold, d direct); NNNNnnnn.bsy is
// the node's busy flag, which a mailer holds while it is in a session with
// the node and which we hold while we write there. Names are lower case, as
// FTS-5005 prefers where the file system keeps case.
#pragma once

#include <cstdint>
#include <string>

#include "tools/zovekcfg/secret_text.h"
#include "tools/zovekcfg/tosser_lines.h"

enum class Flavour { Normal, Crash, Hold, Direct };

// The flavour of its name (normal, crash, hold, direct), or false.
bool ParseFlavour(const std::string& name, Flavour* flavour);
// "normal|crash|hold|direct", for messages.
const char* FlavourNames();

// Where the mail for a node waits in the outbound.
struct OutboundPlace {
    std::string zoneDirectory;  // the zone's outbound
    std::string directory;      // where the node's files are: the zone's, or its .pnt
    std::string stem;           // the node's file names without extension
};

// The place of node in outbound (the default zone's directory); false with
// why for a zone that has no outbound name (above FFFh) outside the default.
bool FindOutboundPlace(const std::string& outbound, uint16_t defaultZone, const FidoAddress& node,
                       OutboundPlace* place, std::string* error);

enum class Placed {
    New,       // NNNNnnnn.Xut was made
    Appended,  // the packet waiting there now ends with our messages
    Beside,    // a packet of its own, named in the node's flow file
    Busy,      // the node's busy flag is up: nothing was touched
    Failed,    // nothing was left behind
};

struct Placement {
    Placed how = Placed::Failed;
    std::string packet;    // the file that holds our messages
    std::string flowFile;  // Beside: the flow file that names it
};

// Puts packet (a whole packet, as NetmailPacket makes it) where the mailer
// sends it to the node at place with flavour, holding the node's busy flag
// meanwhile. A packet that waits for the node already is never replaced nor
// lost: when its header names the same sender, receiver and password as
// ours and its messages are whole, ours are appended to it as FTS-0001 packs
// them (the whole written beside it, flushed and renamed over it); else ours
// goes beside it under a name of its own that the node's flow file of that
// flavour gives the mailer to send (and remove once sent). Missing zone and
// point directories are made. Busy and Failed say why in error.
Placement PlaceInOutbound(const OutboundPlace& place, Flavour flavour, const SecretText& packet,
                          std::string* error);
