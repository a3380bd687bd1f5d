#include "tools/zovekcfg/json_output.h"

namespace {

constexpr const char* MemberIndent = "  ";
constexpr const char* ElementIndent = "    ";

std::string Scalar(const JsonDocument& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string Inline(const JsonDocument& value) {
    std::string text;
    if (value.is_object()) {
        text = "{";
        for (auto member = value.begin(); member != value.end(); ++member) {
            if (member != value.begin()) {
                text += ", ";
            }
            text += Scalar(JsonDocument(member.key())) + ": " + Inline(member.value());
        }
        return text + "}";
    }
    if (value.is_array()) {
        text = "[";
        for (auto element = value.begin(); element != value.end(); ++element) {
            if (element != value.begin()) {
                text += ", ";
            }
            text += Inline(*element);
        }
        return text + "]";
    }
    return Scalar(value);
}

std::string MemberValue(const JsonDocument& value) {
    if (!value.is_array() || value.empty()) {
        return Inline(value);
    }
    std::string text = "[";
    for (auto element = value.begin(); element != value.end(); ++element) {
        text += element == value.begin() ? "\n" : ",\n";
        text += ElementIndent + Inline(*element);
    }
    return text + "\n" + MemberIndent + "]";
}

}  // namespace

std::string JsonText(const JsonDocument& document) {
    if (!document.is_object() || document.empty()) {
        return Inline(document) + "\n";
    }
    std::string text = "{";
    for (auto member = document.begin(); member != document.end(); ++member) {
        text += member == document.begin() ? "\n" : ",\n";
        text +=
            MemberIndent + Scalar(JsonDocument(member.key())) + ": " + MemberValue(member.value());
    }
    return text + "\n}\n";
}

void JsonObjectStream::Key(const std::string& key) {
    std::fputs(anyMember_ ? ",\n" : "{\n", out_);
    anyMember_ = true;
    std::fputs((MemberIndent + Scalar(JsonDocument(key)) + ": ").c_str(), out_);
}

void JsonObjectStream::Member(const std::string& key, const JsonDocument& value) {
    Key(key);
    std::fputs(MemberValue(value).c_str(), out_);
}

void JsonObjectStream::BeginArray(const std::string& key) {
    Key(key);
    std::fputs("[", out_);
    anyElement_ = false;
}

void JsonObjectStream::Element(const JsonDocument& value) {
    std::fputs(anyElement_ ? ",\n" : "\n", out_);
    anyElement_ = true;
    std::fputs((ElementIndent + Inline(value)).c_str(), out_);
}

void JsonObjectStream::EndArray() {
    std::fputs(anyElement_ ? (std::string("\n") + MemberIndent + "]").c_str() : "]", out_);
}

void JsonObjectStream::End() {
    std::fputs(anyMember_ ? "\n}\n" : "{}\n", out_);
}
