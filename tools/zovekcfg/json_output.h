// zovekcfg's JSON output: documents built with nlohmann::json, laid out so
// that a person reads them and a line-oriented tool greps them.
#pragma once

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

// Members keep the order they were added in.
using JsonDocument = nlohmann::ordered_json;

// The document as text, ending with a newline: an object's members one per
// line, indented by two; an array member's elements one per line, indented by
// four; everything deeper on its line, as {"name": value, ...} and [a, b].
// Strings must be valid UTF-8 (see text_codec.h); an invalid byte that slips
// through is replaced, never thrown about.
std::string JsonText(const JsonDocument& document);

// The text JsonText gives for an object, written member by member to out, one
// array member's elements one at a time: for a document too large to hold.
class JsonObjectStream {
public:
    explicit JsonObjectStream(std::FILE* out) : out_(out) {}
    void Member(const std::string& key, const JsonDocument& value);
    void BeginArray(const std::string& key);
    void Element(const JsonDocument& value);
    void EndArray();
    void End();  // the closing brace and the newline

private:
    void Key(const std::string& key);
    std::FILE* out_;
    bool anyMember_ = false;
    bool anyElement_ = false;
};
