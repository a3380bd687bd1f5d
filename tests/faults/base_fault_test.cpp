// Message base files under faults: the open, the write and the close of each
// file of a JAM and a Squish base failing in turn, for the first and for a
// later base of the run.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "host/io_faults.h"
#include "run/run.h"
#include "run/run_display.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_harness.h"

namespace {

constexpr uint16_t FormatJam = 1;
constexpr uint16_t FormatSquish = 2;
constexpr int Errors[] = {ENOSPC, EIO, EACCES};

struct BaseFormat {
    uint16_t format;
    std::vector<const char*> extensions;
    std::vector<const char*> writtenExtensions;  // the files that get content
};

const BaseFormat Formats[] = {
    {FormatJam, {std::begin(JamExtensions), std::end(JamExtensions)}, {".MSI", ".JHR"}},
    {FormatSquish, {std::begin(SquishExtensions), std::end(SquishExtensions)}, {".MSI", ".SQD"}},
};

struct BaseFault {
    IoOperation operation;
    const char* extension;
    int nth;  // 1: the first base of the run; 2: the second
};

std::vector<BaseFault> FaultsOf(const BaseFormat& format) {
    std::vector<BaseFault> faults;
    for (int nth : {1, 2}) {
        for (const char* extension : format.extensions) {
            faults.push_back({IoOperation::Open, extension, nth});
            faults.push_back({IoOperation::Close, extension, nth});
        }
        for (const char* extension : format.writtenExtensions) {
            faults.push_back({IoOperation::Write, extension, nth});
        }
    }
    return faults;
}

TEST(BaseFaults, AFailedBaseLeavesNoFileAndTheRunGoesOn) {
    size_t errorTurn = 0;
    for (const BaseFormat& format : Formats) {
        // Every fault's installation is made alike: one clean run serves them.
        PreparedRun reference = PrepareRun("fltclean", format.format);
        const std::string clean = CleanRunAreaFile(reference);
        RemoveTree(reference.installation.root);
        for (const BaseFault& fault : FaultsOf(format)) {
            const int error = Errors[errorTurn++ % std::size(Errors)];
            SCOPED_TRACE(std::string("format ") + std::to_string(format.format) + " " +
                         IoOperationName(fault.operation) + " " + fault.extension + " #" +
                         std::to_string(fault.nth) + " errno " + std::to_string(error));
            PreparedRun prepared = PrepareRun("fltbase", format.format);
            const TreeSnapshot before = SnapshotTree(prepared.installation.root);
            const ChildResult run = RunZovekInProcess(
                prepared.installation.root, {"ECHOES.NA"},
                [&] { InjectIoFault(fault.operation, fault.extension, fault.nth, error); });
            EXPECT_FALSE(run.timedOut);
            EXPECT_EQ(run.exitCode, ExitBasesNotMade);
            EXPECT_NE(run.out.find("'INDEX BUILD ALL'\n"), std::string::npos);

            const size_t added = prepared.added.size();
            EXPECT_TRUE(AreaFileIsPrefixOf(ReadFile(prepared.installation.areasFile), clean,
                                           prepared.areaFileBytes, added));

            const size_t failed = static_cast<size_t>(fault.nth - 1);
            std::vector<std::string> made = prepared.basePaths;
            made.erase(made.begin() + static_cast<std::ptrdiff_t>(failed));
            EXPECT_EQ(TreeDifferences(before, SnapshotTree(prepared.installation.root)),
                      ExpectedDifferences(added, made, format.extensions));

            const ScreenShot& finished = run.closingScreen;
            EXPECT_TRUE(
                finished.HasLine("Error creating message base " + prepared.basePaths[failed] + "!",
                                 AttrActivityError));
            EXPECT_TRUE(finished.HasLine("Added " + prepared.added[failed].baseName.substr(0, 5),
                                         AttrActivity));
            RemoveTree(prepared.installation.root);
        }
    }
}

}  // namespace
