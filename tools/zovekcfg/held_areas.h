// MAREAS.DAT held as a run holds it, for the readers that change its records
// in place (undo, changes --update-descriptions): the DOS hold taken on the
// one descriptor that every read and write then goes through, so that a
// MAREAS.DAT renamed or replaced meanwhile is not the one changed.
#pragma once

#include <string>

// MAREAS.DAT at host opened (for reading alone when readOnly) and held: its
// descriptor in *fd, the hold going with it when it is closed. False with
// *why ("cannot hold Telegard areas file HOST: REASON"), nothing left open.
bool HoldAreasFile(const std::string& host, bool readOnly, int* fd, std::string* why);
