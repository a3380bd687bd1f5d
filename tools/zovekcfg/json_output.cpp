#include "tools/zovekcfg/json_output.h"

#include <cstdint>

#include "host/ascii.h"

namespace {

constexpr const char* MemberIndent = "  ";
constexpr const char* ElementIndent = "    ";
constexpr unsigned char FirstHighByte = 0x80;

// A string that JSON writes as it is between its quotes: printable ASCII
// without a quote or a backslash (the common case, written without the
// library's serializer, which is made anew for every value it dumps).
bool PlainString(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= FirstHighByte || IsControlByte(byte) || c == '"' || c == '\\') {
            return false;
        }
    }
    return true;
}

void AppendString(const std::string& text, std::string* out) {
    if (PlainString(text)) {
        *out += '"';
        *out += text;
        *out += '"';
    } else {
        *out += JsonDocument(text).dump(-1, ' ', false,
                                        nlohmann::ordered_json::error_handler_t::replace);
    }
}

void AppendScalar(const JsonDocument& value, std::string* out) {
    if (value.is_string()) {
        AppendString(value.get_ref<const std::string&>(), out);
    } else if (value.is_number_unsigned()) {
        *out += std::to_string(value.get<uint64_t>());
    } else if (value.is_number_integer()) {
        *out += std::to_string(value.get<int64_t>());
    } else {
        *out += value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
}

std::string Scalar(const JsonDocument& value) {
    std::string text;
    AppendScalar(value, &text);
    return text;
}

void AppendInline(const JsonDocument& value, std::string* out) {
    if (value.is_object()) {
        *out += '{';
        for (auto member = value.begin(); member != value.end(); ++member) {
            if (member != value.begin()) {
                *out += ", ";
            }
            AppendString(member.key(), out);
            *out += ": ";
            AppendInline(member.value(), out);
        }
        *out += '}';
    } else if (value.is_array()) {
        *out += '[';
        for (auto element = value.begin(); element != value.end(); ++element) {
            if (element != value.begin()) {
                *out += ", ";
            }
            AppendInline(*element, out);
        }
        *out += ']';
    } else {
        AppendScalar(value, out);
    }
}

std::string Inline(const JsonDocument& value) {
    std::string text;
    AppendInline(value, &text);
    return text;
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
    std::string text = anyElement_ ? ",\n" : "\n";
    anyElement_ = true;
    text += ElementIndent;
    AppendInline(value, &text);
    std::fwrite(text.data(), 1, text.size(), out_);
}

void JsonObjectStream::EndArray() {
    std::fputs(anyElement_ ? (std::string("\n") + MemberIndent + "]").c_str() : "]", out_);
}

void JsonObjectStream::End() {
    std::fputs(anyMember_ ? "\n}\n" : "{}\n", out_);
}
