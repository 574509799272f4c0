// XML property lists: the writer and the checked reader behind CoreFoundation.h.
#include "platform/toolbox/CoreFoundation.h"

#include "platform/toolbox/CFPrivate.h"
#include "platform/toolbox/TextEncoding.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace
{

// Bound on writer recursion: Write fails once depth passes it. The Reader below stops at its own
// limit of 256.
constexpr int kMaxDepth = 512;

// Writer -----------------------------------------------------------------------------------------

void Escape(const char* s, size_t n, std::string& out)
{
    // Only &, < and > are replaced, and quotes pass unchanged. The writer places this text only
    // inside elements, never inside attribute values.
    for (size_t i = 0; i < n; ++i) {
        switch (s[i]) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += s[i];
        }
    }
}

// The Data reader looks characters up in this same table, so both directions share one index
// order.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Encodes three bytes at a time into four characters and pads a short final group with '='. Lines
// are flushed at 68 characters, each prefixed with the element's indent. Example: the bytes 0x4D
// 0x61 form v = 0x4D6100, giving indices 19, 22 and 4 and then '=', which is TWE=.
void Base64(const UInt8* p, size_t n, const std::string& indent, std::string& out)
{
    std::string line;
    for (size_t i = 0; i < n; i += 3) {
        uint32_t v = uint32_t(p[i]) << 16;
        if (i + 1 < n) v |= uint32_t(p[i + 1]) << 8;
        if (i + 2 < n) v |= p[i + 2];
        line += kBase64[(v >> 18) & 63];
        line += kBase64[(v >> 12) & 63];
        line += i + 1 < n ? kBase64[(v >> 6) & 63] : '=';
        line += i + 2 < n ? kBase64[v & 63] : '=';
        // 68 is a multiple of 4, so a flush never splits a four-character group.
        if (line.size() >= 68) {
            out += indent + line + "\n";
            line.clear();
        }
    }
    if (!line.empty()) out += indent + line + "\n";
}

// Strings are stored as UTF-8, so the UTF-8 pointer request returns the stored text. The empty
// fallback only covers a null return.
std::string StringOf(CFStringRef s)
{
    const char* p = CFStringGetCStringPtr(s, kCFStringEncodingUTF8);
    return p ? p : "";
}

// Appends one element per value, indented by one tab per depth, and recurses for arrays and
// dictionaries. It returns false on a null value, an unsupported type, a non-string dictionary key
// or depth past kMaxDepth. Text already appended stays, so callers write into a scratch buffer.
bool Write(CFTypeRef v, int depth, std::string& out)
{
    if (!v || depth > kMaxDepth) return false;
    std::string indent(size_t(depth), '\t');
    CFTypeID t = CFGetTypeID(v);
    if (t == CFStringGetTypeID()) {
        std::string s = StringOf(static_cast<CFStringRef>(v));
        out += indent + "<string>";
        Escape(s.data(), s.size(), out);
        out += "</string>\n";
    } else if (t == CFNumberGetTypeID()) {
        auto n = static_cast<CFNumberRef>(v);
        char buf[64];
        // Floating numbers become <real> and others <integer>. The non-finite words written here
        // are ones Real accepts back.
        if (CFNumberIsFloatType(n)) {
            double d;
            CFNumberGetValue(n, kCFNumberFloat64Type, &d);
            // to_chars writes the shortest text that reads back as the same double. Reserving the
            // last byte of buf leaves room for the terminator written through .ptr.
            if (std::isnan(d))
                std::strcpy(buf, "nan");
            else if (std::isinf(d))
                std::strcpy(buf, d > 0 ? "+infinity" : "-infinity");
            else
                *std::to_chars(buf, buf + sizeof buf - 1, d).ptr = 0;
            out += indent + "<real>" + buf + "</real>\n";
        } else {
            // Reading as SInt64 is exact for every integer number, since creation stores integers
            // as int64.
            int64_t i;
            CFNumberGetValue(n, kCFNumberSInt64Type, &i);
            *std::to_chars(buf, buf + sizeof buf - 1, i).ptr = 0;
            out += indent + "<integer>" + buf + "</integer>\n";
        }
    } else if (t == CFBooleanGetTypeID()) {
        out += indent + (CFBooleanGetValue(static_cast<CFBooleanRef>(v)) ? "<true/>\n" : "<false/>\n");
    } else if (t == CFDataGetTypeID()) {
        auto d = static_cast<CFDataRef>(v);
        out += indent + "<data>\n";
        Base64(CFDataGetBytePtr(d), size_t(CFDataGetLength(d)), indent, out);
        out += indent + "</data>\n";
    } else if (t == CFArrayGetTypeID()) {
        auto a = static_cast<CFArrayRef>(v);
        CFIndex n = CFArrayGetCount(a);
        // Empty containers use the self-closing form, which the reader also accepts.
        if (n == 0) {
            out += indent + "<array/>\n";
            return true;
        }
        out += indent + "<array>\n";
        for (CFIndex i = 0; i < n; ++i)
            if (!Write(CFArrayGetValueAtIndex(a, i), depth + 1, out)) return false;
        out += indent + "</array>\n";
    } else if (t == CFDictionaryGetTypeID()) {
        auto d = static_cast<CFDictionaryRef>(v);
        CFIndex n = CFDictionaryGetCount(d);
        if (n == 0) {
            out += indent + "<dict/>\n";
            return true;
        }
        // The keys and values arrays are filled in matching positions, so index i pairs a key with
        // its value.
        std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
        CFDictionaryGetKeysAndValues(d, keys.data(), values.data());
        out += indent + "<dict>\n";
        for (size_t i = 0; i < keys.size(); ++i) {
            // Only string keys can be written, and any other key aborts the whole write.
            if (!keys[i] || CFGetTypeID(keys[i]) != CFStringGetTypeID()) return false;
            std::string k = StringOf(static_cast<CFStringRef>(keys[i]));
            // Keys sit one tab deeper than <dict>, at the same depth as their values.
            out += indent + "\t<key>";
            Escape(k.data(), k.size(), out);
            out += "</key>\n";
            if (!Write(values[i], depth + 1, out)) return false;
        }
        out += indent + "</dict>\n";
    } else {
        return false;
    }
    return true;
}

// Reader ----------------------------------------------------------------------------------------

class Reader
{
public:
    // Walks a raw byte range with p_, counting newlines in line for error messages. mutability
    // decides whether strings, data and containers come back mutable, or whether containers are
    // marked immutable.
    Reader(const char* p, size_t n, CFOptionFlags mutability) : p_(p), end_(p + n), mutability_(mutability) {}

    // Accepts an optional prolog, an optional <plist> wrapper, exactly one value and trailing
    // whitespace, comments or instructions. Any other leftover text fails. It returns a new
    // reference, or null with error set.
    CFTypeRef Document()
    {
        // Validating the whole input up front lets later scanning treat the bytes as text without
        // checking them again.
        if (!IsValidUTF8(p_, size_t(end_ - p_))) return Fail("the data is not UTF-8");
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
        if (!SkipMisc()) return nullptr;
        bool wrapped = false;
        if (Peek("<plist")) {
            Tag t;
            if (!ReadTag(t)) return nullptr;
            if (t.close || t.name != "plist") return Fail("expected <plist>");
            // <plist/> is refused because it holds no value.
            if (t.empty) return Fail("the property list is empty");
            wrapped = true;
            if (!SkipMisc()) return nullptr;
        }
        CFTypeRef v = Value(0);
        if (!v) return nullptr;
        // Once a value exists, every later failure must release it, which Release does.
        if (!SkipMisc()) return Release(v);
        if (wrapped) {
            Tag t;
            if (!ReadTag(t) || !t.close || t.name != "plist") return Release(v, "expected </plist>");
            if (!SkipMisc()) return Release(v);
        }
        if (p_ != end_) return Release(v, "text after the property list");
        return v;
    }

    std::string error;
    int line = 1;

private:
    struct Tag {
        std::string name;
        bool close = false;
        bool empty = false;
    };
    const char* p_;
    const char* end_;
    CFOptionFlags mutability_;

    // Keeps only the first message, so a broader message from an outer caller never overwrites the
    // specific one. Returning nullptr lets callers write return Fail(...) in functions that return
    // CFTypeRef.
    std::nullptr_t Fail(const char* what)
    {
        if (error.empty()) error = "line " + std::to_string(line) + ": " + what;
        return nullptr;
    }
    std::nullptr_t Release(CFTypeRef v, const char* what = nullptr)
    {
        if (what) Fail(what);
        CFRelease(v);
        return nullptr;
    }
    bool Peek(const char* s) const
    {
        size_t n = std::strlen(s);
        return size_t(end_ - p_) >= n && std::memcmp(p_, s, n) == 0;
    }
    // All movement goes through Advance so that line stays correct. It also stops at end_.
    void Advance(size_t n)
    {
        for (size_t i = 0; i < n && p_ < end_; ++i, ++p_)
            if (*p_ == '\n') ++line;
    }
    void SkipSpace()
    {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n'))
            Advance(1);
    }
    // Moves past the next occurrence of `until`; false when it never comes.
    bool SkipPast(const char* until)
    {
        std::string_view rest(p_, size_t(end_ - p_));
        // On a miss p_ does not move, and the caller reports the unterminated construct.
        size_t at = rest.find(until);
        if (at == std::string_view::npos) return false;
        Advance(at + std::strlen(until));
        return true;
    }
    // Whitespace, comments, processing instructions and the document type.
    bool SkipMisc()
    {
        for (;;) {
            SkipSpace();
            if (Peek("<!--")) {
                if (!SkipPast("-->")) return Fail("unterminated comment"), false;
            } else if (Peek("<?")) {
                if (!SkipPast("?>")) return Fail("unterminated processing instruction"), false;
            } else if (Peek("<!DOCTYPE")) {
                Advance(9);
                // Bracket depth tracks an internal subset, so a '>' inside [...] does not end the
                // declaration.
                int brackets = 0;
                while (p_ < end_ && !(*p_ == '>' && brackets == 0)) {
                    if (*p_ == '[') ++brackets;
                    if (*p_ == ']') --brackets;
                    Advance(1);
                }
                if (p_ == end_) return Fail("unterminated document type"), false;
                Advance(1);
            } else {
                return true;
            }
        }
    }
    // Reads <name ...>, </name> or <name/>, where the name is letters, digits, '_' or '-'. Quoted
    // attribute values are skipped whole, so a '>' inside them does not end the tag. Example:
    // <plist version="1.0"> yields name plist with close and empty both false.
    bool ReadTag(Tag& t)
    {
        if (p_ == end_ || *p_ != '<') return Fail("expected a tag"), false;
        Advance(1);
        t = Tag{};
        if (p_ < end_ && *p_ == '/') {
            t.close = true;
            Advance(1);
        }
        // The cast keeps isalnum defined for bytes above 0x7F.
        while (p_ < end_ && (std::isalnum(static_cast<unsigned char>(*p_)) || *p_ == '_' || *p_ == '-')) {
            t.name += *p_;
            Advance(1);
        }
        if (t.name.empty()) return Fail("a tag without a name"), false;
        // Attributes are skipped (only <plist version="..."> has one).
        while (p_ < end_ && *p_ != '>' && !(*p_ == '/' && p_ + 1 < end_ && p_[1] == '>')) {
            if (*p_ == '"' || *p_ == '\'') {
                char q = *p_;
                Advance(1);
                while (p_ < end_ && *p_ != q)
                    Advance(1);
                if (p_ == end_) return Fail("unterminated attribute"), false;
            } else if (*p_ == '<') {
                return Fail("'<' inside a tag"), false;
            }
            Advance(1);
        }
        if (p_ == end_) return Fail("unterminated tag"), false;
        // A '/' at this point sits just before '>', so a tag like </x/> is refused.
        if (*p_ == '/') {
            if (t.close) return Fail("a malformed closing tag"), false;
            t.empty = true;
            Advance(1);
        }
        Advance(1); // '>'
        return true;
    }
    // Text up to the closing tag </name>, entities and CDATA sections resolved.
    bool Text(const std::string& name, std::string& out)
    {
        out.clear();
        for (;;) {
            if (p_ == end_) return Fail("unterminated element"), false;
            // CDATA content is copied raw, without entity decoding. The 3 subtracted bytes are the
            // terminator that SkipPast moved past.
            if (Peek("<![CDATA[")) {
                Advance(9);
                const char* start = p_;
                if (!SkipPast("]]>")) return Fail("unterminated CDATA section"), false;
                out.append(start, size_t(p_ - start) - 3);
                continue;
            }
            if (*p_ == '<') {
                Tag t;
                if (!ReadTag(t)) return false;
                // Only the matching closing tag ends the text. Any nested element is an error, so
                // text elements cannot hold markup.
                if (!t.close || t.name != name) return Fail("unexpected tag inside a text element"), false;
                return true;
            }
            if (*p_ == '&') {
                if (!Entity(out)) return false;
                continue;
            }
            out += *p_;
            Advance(1);
        }
    }
    // Resolves one entity starting at '&', whose ';' must lie within the next 12 bytes. Numeric
    // references take decimal or x/X hex; zero, surrogates and values above 0x10FFFF are refused.
    // Example: &#x41; parses digits 41 in base 16 to cp 65 and appends 'A'.
    bool Entity(std::string& out)
    {
        const char* semi =
            static_cast<const char*>(std::memchr(p_, ';', size_t(std::min<ptrdiff_t>(end_ - p_, 12))));
        if (!semi) return Fail("a malformed entity"), false;
        std::string_view e(p_ + 1, size_t(semi - p_ - 1));
        if (e == "lt")
            out += '<';
        else if (e == "gt")
            out += '>';
        else if (e == "amp")
            out += '&';
        else if (e == "quot")
            out += '"';
        else if (e == "apos")
            out += '\'';
        else if (e.size() >= 2 && e[0] == '#') {
            bool hex = e[1] == 'x' || e[1] == 'X';
            std::string_view digits = e.substr(hex ? 2 : 1);
            uint32_t cp = 0;
            auto r = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
            if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size() || cp == 0 ||
                cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                return Fail("a bad character reference"), false;
            AppendUTF8(char32_t(cp), out);
        } else {
            return Fail("an unknown entity"), false;
        }
        // p_ moves past the ';' only on success; after a failure it still points at '&'.
        Advance(size_t(semi - p_) + 1);
        return true;
    }

    // Reads one element and returns a new reference, except for booleans, which are the shared
    // singletons. Depth counts container nesting, and parsing stops beyond 256.
    CFTypeRef Value(int depth)
    {
        if (depth > 256) return Fail("nested too deeply");
        Tag t;
        if (!ReadTag(t)) return nullptr;
        if (t.close) return Fail("unexpected closing tag");
        const std::string& n = t.name;
        // Both <true/> and <true></true> are accepted, and any text inside is refused.
        if (n == "true" || n == "false") {
            if (!t.empty) {
                std::string s;
                if (!Text(n, s) || !s.empty()) return Fail("<true> and <false> hold nothing");
            }
            return n == "true" ? kCFBooleanTrue : kCFBooleanFalse;
        }
        if (n == "dict") return Dict(t, depth);
        if (n == "array") return Array(t, depth);
        std::string text;
        // A self-closing text element such as <string/> reads as empty text. For <integer/> or
        // <real/> that empty text is then malformed.
        if (!t.empty && !Text(n, text)) return nullptr;
        if (n == "string") {
            CFStringRef s = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                                    CFIndex(text.size()), kCFStringEncodingUTF8, false);
            if (!s) return Fail("a string that is not UTF-8");
            // Only MutableContainersAndLeaves makes leaves mutable. With mutable containers alone,
            // strings stay immutable.
            if (mutability_ == kCFPropertyListMutableContainersAndLeaves) {
                CFMutableStringRef m = CFStringCreateMutable(nullptr, 0);
                CFStringAppend(m, s);
                CFRelease(s);
                return m;
            }
            return s;
        }
        if (n == "integer") return Integer(text);
        if (n == "real") return Real(text);
        if (n == "data") return Data(text);
        if (n == "date") return Fail("<date> is not offered");
        return Fail("an unknown element");
    }

    // Reads a sign, then an optional 0x prefix, then digits. The magnitude is parsed unsigned so
    // INT64_MIN fits. Example: -9223372036854775808 gives u = 2^63, which is allowed for a
    // negative value, and 0 - u wraps to INT64_MIN.
    CFTypeRef Integer(const std::string& text)
    {
        std::string_view s = Trim(text);
        bool negative = !s.empty() && s[0] == '-';
        if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
        int base = 10;
        // The size > 2 test requires at least one digit after 0x, so a bare 0x falls through to
        // base 10 and fails as malformed.
        if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            base = 16;
            s.remove_prefix(2);
        }
        uint64_t u = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), u, base);
        if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
            return Fail("a malformed integer");
        if ((!negative && u > uint64_t(INT64_MAX)) || (negative && u > uint64_t(INT64_MAX) + 1))
            return Fail("an integer out of range");
        int64_t v = negative ? int64_t(0 - u) : int64_t(u);
        return CFNumberCreate(nullptr, kCFNumberSInt64Type, &v);
    }

    // Accepts the writer's non-finite words plus the inf spellings. from_chars takes no leading
    // '+', so it is stripped first.
    CFTypeRef Real(const std::string& text)
    {
        std::string_view s = Trim(text);
        double d = 0;
        if (s == "nan")
            d = NAN;
        else if (s == "+infinity" || s == "infinity" || s == "inf")
            d = INFINITY;
        else if (s == "-infinity" || s == "-inf")
            d = -INFINITY;
        else {
            if (!s.empty() && s[0] == '+') s.remove_prefix(1);
            auto r = std::from_chars(s.data(), s.data() + s.size(), d);
            if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
                return Fail("a malformed real");
        }
        return CFNumberCreate(nullptr, kCFNumberFloat64Type, &d);
    }

    // Shifts 6 bits per character into acc and emits a byte whenever 8 bits are held. Whitespace
    // is ignored, and after any '=' no further letters are allowed. Example: TWE= gives 19, 22 and
    // 4, emitting 0x4D after W and 0x61 after E, with 2 bits left unused.
    CFTypeRef Data(const std::string& text)
    {
        std::vector<UInt8> bytes;
        uint32_t acc = 0;
        int bits = 0, pad = 0;
        for (char c : text) {
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
            if (c == '=') {
                ++pad;
                continue;
            }
            const char* at = std::strchr(kBase64, c);
            // c == 0 is excluded because strchr would match the table's terminating null.
            if (!at || c == 0 || pad) return Fail("a bad character in <data>");
            acc = (acc << 6) | uint32_t(at - kBase64);
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                bytes.push_back(UInt8(acc >> bits));
            }
        }
        if (pad > 2) return Fail("bad padding in <data>");
        CFDataRef d = CFDataCreate(nullptr, bytes.data(), CFIndex(bytes.size()));
        if (mutability_ == kCFPropertyListMutableContainersAndLeaves) {
            CFMutableDataRef m = CFDataCreateMutableCopy(nullptr, 0, d);
            CFRelease(d);
            return m;
        }
        return d;
    }

    // The array is built mutable so children can be appended, and Finish marks it immutable when
    // asked. Each child is released after appending because the array's callbacks retain it.
    CFTypeRef Array(const Tag& t, int depth)
    {
        CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
        if (!t.empty) {
            for (;;) {
                if (!SkipMisc()) return Release(a);
                if (Peek("</")) {
                    Tag c;
                    if (!ReadTag(c) || c.name != "array") return Release(a, "expected </array>");
                    break;
                }
                CFTypeRef v = Value(depth + 1);
                if (!v) return Release(a);
                CFArrayAppendValue(a, v);
                CFRelease(v);
            }
        }
        return Finish(a);
    }

    CFTypeRef Dict(const Tag& t, int depth)
    {
        CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                             &kCFTypeDictionaryValueCallBacks);
        if (!t.empty) {
            for (;;) {
                if (!SkipMisc()) return Release(d);
                Tag k;
                if (!ReadTag(k)) return Release(d);
                if (k.close) {
                    if (k.name != "dict") return Release(d, "expected </dict>");
                    break;
                }
                if (k.name != "key") return Release(d, "expected <key>");
                std::string keyText;
                if (!k.empty && !Text("key", keyText)) return Release(d);
                CFStringRef key =
                    CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(keyText.data()),
                                            CFIndex(keyText.size()), kCFStringEncodingUTF8, false);
                if (!key) return Release(d, "a key that is not UTF-8");
                if (!SkipMisc()) {
                    CFRelease(key);
                    return Release(d);
                }
                // A closing tag right after a key means there is no value. Fail returns null, so
                // the key and the dictionary are released below.
                CFTypeRef v = Peek("</") ? Fail("a key without a value") : Value(depth + 1);
                if (!v) {
                    CFRelease(key);
                    return Release(d);
                }
                // A repeated key replaces the value stored under the earlier one.
                CFDictionarySetValue(d, key, v);
                CFRelease(key);
                CFRelease(v);
            }
        }
        return Finish(d);
    }

    template <class T> CFTypeRef Finish(T* container)
    {
        // Containers read as immutable refuse later changes, as the platform's do.
        if (mutability_ == kCFPropertyListImmutable) SolvaneCFMakeImmutable(container);
        return container;
    }

    // Returns a view into s, so s must outlive it. Empty or all-whitespace text gives an empty
    // view.
    static std::string_view Trim(const std::string& s)
    {
        size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
        return b == std::string::npos ? std::string_view() : std::string_view(s).substr(b, e - b + 1);
    }
};

} // namespace

// The body is written into a separate string so nothing is returned if Write fails partway. The
// result is the header, the body and the closing tag as bytes.
CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef, CFPropertyListRef propertyList)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n";
    std::string body;
    if (!Write(propertyList, 0, body)) return nullptr;
    out += body + "</plist>\n";
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(out.data()), CFIndex(out.size()));
}

// errorString is cleared first and set only on failure, to a newly created string that the caller
// owns.
CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef, CFDataRef xmlData,
                                                  CFOptionFlags mutabilityOption, CFStringRef* errorString)
{
    if (errorString) *errorString = nullptr;
    if (!xmlData) return nullptr;
    Reader r(reinterpret_cast<const char*>(CFDataGetBytePtr(xmlData)), size_t(CFDataGetLength(xmlData)),
             mutabilityOption);
    CFTypeRef v = r.Document();
    if (!v && errorString)
        *errorString = CFStringCreateWithCString(nullptr, r.error.c_str(), kCFStringEncodingUTF8);
    return v;
}
