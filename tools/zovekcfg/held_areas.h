// MAREAS.DAT held as a run holds it, for the readers that change its records
// in place (undo, changes --update-descriptions): the DOS hold taken on the
// one descriptor that every read and write then goes through, so that a
// MAREAS.DAT renamed or replaced meanwhile is not the one changed.
#pragma once

#include <cstddef>
#include <string>

#include "areas/area_records.h"

// MAREAS.DAT at host opened (for reading alone when readOnly) and held: its
// descriptor in *fd, the hold going with it when it is closed. False with
// *why ("cannot hold Telegard areas file HOST: REASON"), nothing left open.
bool HoldAreasFile(const std::string& host, bool readOnly, int* fd, std::string* why);

// record written whole at its 1-based position of the MAREAS.DAT held on fd
// (host names it), and flushed to the disk. False with *why ("cannot write
// record N of HOST: REASON").
bool WriteHeldRecord(int fd, const std::string& host, size_t position,
                     const MessageAreaRecord& record, std::string* why);
