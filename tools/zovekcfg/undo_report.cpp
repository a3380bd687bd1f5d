// The report of undo: what the plan did, or with --dry-run would do, from
// the plan alone.
#include <algorithm>

#include "tools/zovekcfg/undo_plan.h"

namespace {

std::string Plural(size_t count, const char* one, const char* many) {
    return std::to_string(count) + (count == 1 ? one : many);
}

void ReportCut(const UndoPlan& plan, bool dryRun, size_t kept,
               const std::function<void(const std::string& line)>& line) {
    const JournalRun& run = plan.run;
    const size_t records = plan.areas.size() + (plan.unjournalled ? 1 : 0);
    const long target = run.areasSizeBefore + UndoRecordBytes * static_cast<long>(kept);
    if (plan.nothingLeft) {
        return;
    }
    if (records == 0 && plan.sizeNow == run.areasSizeBefore) {
        line("  it added no areas to " + plan.areasHost);
        if (plan.earlier && plan.earlier->AreasLeft() != 0) {
            const JournalRun& earlier = *plan.earlier;
            line("  (the areas are the earlier run's, of " + earlier.started + " on " +
                 earlier.echolist + ", which added " +
                 Plural(earlier.AreasLeft(), " area", " areas") +
                 ": they stay; run zovekcfg undo again to take them back)");
        }
        return;
    }
    if (plan.sizeNow <= target) {
        line("  " + plan.areasHost + " is cut back (to " + std::to_string(target) +
             " bytes) already");
        return;
    }
    line(std::string(dryRun ? "Would cut " : "Cut ") + plan.areasHost + " back to " +
         std::to_string(target) + " bytes, taking off " +
         Plural(records - kept, " record", " records") + ":");
    for (size_t i = 0; i < plan.areas.size(); ++i) {
        const UndoArea& area = plan.areas[i];
        if (area.keep == UndoKeep::No) {
            line("  record " + std::to_string(UndoPosition(plan, i)) + ", sequence " +
                 std::to_string(area.sequence) + ", base " + area.baseName);
        }
    }
    if (plan.unjournalled) {
        const UndoRecord& record = *plan.unjournalled;
        line("  record " + std::to_string(record.position) + ", sequence " +
             std::to_string(record.sequence) +
             (record.baseName.empty() ? std::string() : ", base " + record.baseName) +
             " (not journalled: the run stopped adding it)");
    }
    if (plan.tornBytes != 0) {
        line("  and " + std::to_string(plan.tornBytes) +
             " bytes of the record the run was writing when it was stopped");
    }
}

void ReportKept(const UndoPlan& plan, bool dryRun, size_t kept,
                const std::function<void(const std::string& line)>& line) {
    if (kept == 0) {
        return;
    }
    // A change is mail tossed in; a lock, or a base of the same name beside,
    // says only that there may be mail.
    const bool changed = std::all_of(plan.areas.begin(), plan.areas.end(), [](const UndoArea& a) {
        return a.keep == UndoKeep::No || a.keep == UndoKeep::Changed;
    });
    const char* why =
        changed ? (kept == 1 ? "as its base changed since the run"
                             : "as each base changed since the run")
                : (kept == 1 ? "as its base may hold mail" : "as each base may hold mail");
    line(std::string(dryRun && !plan.nothingLeft ? "Would keep " : "Kept ") +
         (kept == 1 ? std::string("1 area, its record and its whole base, ")
                    : std::to_string(kept) + " areas, their records and their whole bases, ") +
         why + " (an area whose base holds mail stays):");
    for (const UndoArea& area : plan.areas) {
        if (area.keep != UndoKeep::No) {
            line("  sequence " + std::to_string(area.sequence) + ", base " + area.baseName + ": " +
                 plan.keptWhy.at(area.sequence));
        }
    }
}

void ReportRemoved(const UndoPlan& plan, bool dryRun,
                   const std::function<void(const std::string& line)>& line) {
    size_t files = 0;
    for (const UndoArea& area : plan.areas) {
        if (area.keep != UndoKeep::No) {
            continue;
        }
        files += area.fileCount;
        for (uint8_t i = 0; i < area.fileCount; ++i) {
            const auto links = plan.links.find({area.sequence, i});
            files += links == plan.links.end() ? 0 : links->second.names.size();
        }
    }
    if (files == 0) {
        return;
    }
    line(std::string(dryRun ? "Would remove " : "Removed ") + Plural(files, " file", " files") +
         ":");
    for (const UndoArea& area : plan.areas) {
        if (area.keep != UndoKeep::No) {
            continue;
        }
        for (uint8_t i = 0; i < area.fileCount; ++i) {
            const UndoFile& file = plan.files[area.firstFile + i];
            const std::string name = UndoFileName(area, file);
            line("  " + UndoPath(plan, name) + (file.goneBefore ? " (gone already)" : ""));
            const auto links = plan.links.find({area.sequence, i});
            if (links == plan.links.end()) {
                continue;
            }
            for (const std::string& link : links->second.names) {
                line("  " + UndoPath(plan, link) + " (another name of " + name + ")");
            }
            if (links->second.elsewhere != 0) {
                line("  (" + std::to_string(links->second.elsewhere) + " more names of " + name +
                     " elsewhere keep its bytes)");
            }
        }
    }
}

}  // namespace

void ReportUndo(const UndoPlan& plan, bool dryRun,
                const std::function<void(const std::string& line)>& line) {
    if (!plan.describeChange.empty()) {
        const size_t count = plan.describes.size();
        line(std::string(dryRun ? "Would give " : "Gave ") + std::to_string(count) +
             (count == 1 ? " area its" : " areas their") +
             " old description back (the change of zovekcfg changes --update-descriptions):");
        for (const UndoDescribe& describe : plan.describes) {
            line("  area " + std::to_string(describe.line.position) + " (" + describe.baseName +
                 ")");
        }
        if (dryRun) {
            line("Nothing was changed (--dry-run).");
        }
        return;
    }
    const JournalRun& run = plan.run;
    line("The run of " + run.started + " on " + run.echolist + " (" +
         (run.ended ? "it ended: " + run.how : std::string("stopped part-way")) + "):");
    const size_t kept = UndoKeptSequences(plan).size();
    ReportCut(plan, dryRun, kept, line);
    ReportKept(plan, dryRun, kept, line);
    ReportRemoved(plan, dryRun, line);
    if (!plan.leftInPlace.empty()) {
        line(
            "Left in place, as the journal does not prove the run made them (remove them if "
            "they are the run's):");
        for (const std::string& host : plan.leftInPlace) {
            line("  " + host);
        }
    }
    line(plan.nothingLeft ? "Nothing was changed: every area left of the run stays, with its "
                            "record and its whole base."
         : dryRun         ? "Nothing was changed (--dry-run)."
         : kept != 0      ? "The run is taken back but for the areas kept."
                          : "The run is taken back.");
}
