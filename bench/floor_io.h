/* The floor the run is measured against: only the I/O the work needs, in
   plain C on the host's own calls. */
#ifndef ZOVEK_BENCH_FLOOR_IO_H
#define ZOVEK_BENCH_FLOOR_IO_H

#ifdef __cplusplus
extern "C" {
#endif

/* In the installation at root: reads ECHOES.NA and tg/MAREAS.IDX whole, then
   appends to tg/MAREAS.DAT one 380-byte record per echo whose base name (the
   tag's first 8 characters, upper case) neither the index nor an earlier echo
   has. Gives the number of records written, or -1 when a file fails. */
long FloorAddAreas(const char* root);

/* Creates the five files of an empty JAM base (.JDT, .JDX, .MSI with its two
   bytes, .JHR with its 1024-byte header, .JLR) for each of count base paths.
   Gives the number of bases created, or -1 when a file fails. */
long FloorCreateJamBases(const char* const* basePaths, long count);

#ifdef __cplusplus
}
#endif

#endif
