#include "tools/zovekcfg/config_files.h"

#include <cstdio>
#include <string>
#include <vector>

#include "tools/zovekcfg/host_files.h"

namespace {

std::string PathOf(const ConfigImage& image, ConfigFileId file) {
    return file == ConfigDefaults ? image.defaultsFile : std::string(ConfigFileName(file));
}

}  // namespace

bool LoadConfigFile(ConfigFileId file, ConfigImage* image, std::string* error) {
    std::string& bytes = ConfigBytes(image, file);
    if (!ReadHostFile(PathOf(*image, file), &bytes, error)) {
        *error += " (make it with zovekcfg init)";
        return false;
    }
    size_t size = ConfigRecordSize(file);
    if (bytes.size() < size) {
        std::fprintf(stderr,
                     "zovekcfg: note: %s holds %zu bytes, fewer than its %zu; the missing "
                     "bytes read as zero\n",
                     PathOf(*image, file).c_str(), bytes.size(), size);
        bytes.resize(size, '\0');
    }
    return true;
}

bool WriteConfigFiles(ConfigImage* image, const std::vector<ConfigFileId>& files,
                      std::string* error) {
    std::vector<StagedFile> staged(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        if (!StageFile(PathOf(*image, files[i]), ConfigBytes(image, files[i]), &staged[i], error)) {
            for (size_t j = 0; j < i; ++j) {
                DiscardStagedFile(&staged[j]);
            }
            return false;
        }
    }
    bool committed = true;
    for (StagedFile& file : staged) {
        if (committed) {
            committed = CommitStagedFile(&file, error);
        } else {
            DiscardStagedFile(&file);
        }
    }
    return committed;
}
