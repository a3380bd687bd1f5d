#include "tools/zovekcfg/settings_editor.h"

#include <cstddef>

#include "host/ascii.h"
#include "tools/zovekcfg/host_files.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The line end the file uses (its first), LF for a file without one.
std::string LineEnd(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
            return "\r\n";
        }
        if (!line.empty() && line.back() == '\n') {
            return "\n";
        }
    }
    return "\n";
}

std::string WithoutLineEnd(const std::string& line) {
    size_t length = line.size();
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) {
        --length;
    }
    return line.substr(0, length);
}

// What a KEY = VALUE line keeps when its value changes: its indentation and
// an inline comment (blanks, then ';' after the separator).
std::string ReplacedLine(const std::string& line, const std::string& key,
                         const std::string& value) {
    const std::string content = WithoutLineEnd(line);
    size_t indent = 0;
    while (indent < content.size() && IsBlank(content[indent])) {
        ++indent;
    }
    std::string comment;
    const size_t separator = content.find_first_of("=:", indent);
    for (size_t i = separator + 1; separator != std::string::npos && i < content.size(); ++i) {
        if (content[i] == ';' && IsBlank(content[i - 1])) {
            size_t blanks = i;
            while (blanks > separator + 1 && IsBlank(content[blanks - 1])) {
                --blanks;
            }
            comment = content.substr(blanks);
            break;
        }
    }
    return content.substr(0, indent) + key + " = " + value + comment + line.substr(content.size());
}

// Whether a header's text names section: the same word, and for a named
// kind the same name (either case, whatever blanks stand between them).
bool SameSection(const std::string& header, const std::string& section) {
    std::string headerName;
    std::string sectionName;
    const SettingSection* headerKind = FindSettingSection(SettingSections(), header, &headerName);
    const SettingSection* sectionKind =
        FindSettingSection(SettingSections(), section, &sectionName);
    if (headerKind == nullptr || sectionKind == nullptr) {
        return SameIgnoringCase(header, section);
    }
    return headerKind == sectionKind && SameIgnoringCase(headerName, sectionName);
}

// The index of the line after the first header of section, npos when there
// is none. The file is one the parser understood, so every line that starts
// with '[' is a section header.
size_t AfterSectionHeader(const std::vector<std::string>& lines, const std::string& section) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        size_t start = 0;
        while (start < line.size() && IsBlank(line[start])) {
            ++start;
        }
        const size_t close = line.find(']', start);
        if (start >= line.size() || line[start] != '[' || close == std::string::npos) {
            continue;
        }
        if (SameSection(line.substr(start + 1, close - start - 1), section)) {
            return i + 1;
        }
    }
    return std::string::npos;
}

}  // namespace

bool ReadSettings(std::string* text, HostSettings* settings, std::string* error) {
    bool present = false;
    std::string problem;
    if (!ReadHostSettingsFile(text, &present, &problem) ||
        (present && !ParseHostSettings(*text, settings, &problem))) {
        *error = problem;
        return false;
    }
    return true;
}

bool WriteSettings(const std::string& text, std::string* error) {
    StagedFile staged;
    return StageFile(HostSettingsFileName, text, &staged, error) &&
           CommitStagedFile(&staged, error);
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t lineFeed = text.find('\n', start);
        const size_t end = lineFeed == std::string::npos ? text.size() : lineFeed + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
    }
    return text;
}

std::string WithLineReplaced(const std::string& text, int line, const std::string& key,
                             const std::string& value) {
    std::vector<std::string> lines = SplitLines(text);
    std::string& replaced = lines[static_cast<size_t>(line - 1)];
    replaced = ReplacedLine(replaced, key, value);
    return JoinLines(lines);
}

std::string WithLineAdded(const std::string& text, const std::string& section, int after,
                          const std::string& key, const std::string& value) {
    return WithLinesAdded(text, section, after, {{key, value}});
}

std::string WithLinesAdded(const std::string& text, const std::string& section, int after,
                           const std::vector<SettingLine>& added) {
    std::vector<std::string> lines = SplitLines(text);
    const std::string end = LineEnd(lines);
    if (!lines.empty() && lines.back().back() != '\n') {
        lines.back() += end;
    }
    size_t at = after != 0 ? static_cast<size_t>(after) : AfterSectionHeader(lines, section);
    if (at == std::string::npos) {
        if (!lines.empty() &&
            WithoutLineEnd(lines.back()).find_first_not_of(" \t") != std::string::npos) {
            lines.push_back(end);
        }
        lines.push_back("[" + section + "]" + end);
        at = lines.size();
    }
    std::vector<std::string> block;
    for (const auto& [key, value] : added) {
        block.push_back(key + " = " + value + end);
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), block.begin(), block.end());
    return JoinLines(lines);
}

std::string WithoutLine(const std::string& text, int line) {
    std::vector<std::string> lines = SplitLines(text);
    lines.erase(lines.begin() + (line - 1));
    return JoinLines(lines);
}
