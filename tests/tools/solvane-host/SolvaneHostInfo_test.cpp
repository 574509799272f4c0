// solvane-host info on every deliverable, read back by a strict JSON parser of our own (the grammar
// of RFC 8259, well-formed UTF-8 in strings, no duplicate keys, nothing after the value): what the
// plug-ins print while they load must not reach standard output, and a number that is not finite
// must not be written as one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/SolvaneHostRun.h"

namespace
{

// Holds one parsed value; kind says which field matters (truth, number, text, items, or keys with
// values), and the other fields stay empty.
struct Json {
    enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
    bool truth = false;
    double number = 0.0;
    std::string text;
    std::vector<Json> items;
    // An object's members, in order: keys[i] names values[i]. (A vector of pairs holding a Json
    // cannot be declared inside Json itself: the pair needs its types complete.)
    std::vector<std::string> keys;
    std::vector<Json> values;

    // A linear search that returns nullptr when the key is absent; the parser refuses duplicate
    // keys, so at most one entry can match.
    const Json* Member(const std::string& key) const
    {
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key) return &values[i];
        return nullptr;
    }
};

// A recursive-descent parser over the text, with fAt as the cursor; it keeps a reference to the
// text, so the string must outlive the parser, as it does within ParseJson.
class JsonParser
{
public:
    explicit JsonParser(const std::string& text) : fText(text) {}

    // The whole text as one value; false with a reason and the byte offset where it went wrong.
    bool Parse(Json* out, std::string* error)
    {
        Space();
        bool ok = Value(out, 0);
        Space();
        // Anything left after the value and its trailing whitespace is refused, for example "{}
        // tralala".
        if (ok && fAt != fText.size()) ok = Fail("text after the value");
        if (!ok) *error = fError + " at byte " + std::to_string(fAt);
        return ok;
    }

private:
    const std::string& fText;
    size_t fAt = 0;
    std::string fError;

    // Only the first reason is kept, so a later Fail on the way out cannot hide the one that
    // stopped the parse.
    bool Fail(const char* why)
    {
        if (fError.empty()) fError = why;
        return false;
    }
    // Returns -1 only at the end; the cast to unsigned char makes bytes 0x80 to 0xFF read as 128
    // to 255 instead of as negatives.
    int Peek() const { return fAt < fText.size() ? static_cast<unsigned char>(fText[fAt]) : -1; }
    bool Eat(char c)
    {
        if (Peek() != static_cast<unsigned char>(c)) return false;
        ++fAt;
        return true;
    }
    // Skips only the four whitespace bytes JSON allows; a form feed or any other byte ends the
    // run.
    void Space()
    {
        while (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')
            ++fAt;
    }
    bool Word(const char* word)
    {
        const size_t n = std::char_traits<char>::length(word);
        // compare stops at the end of the text, so "nul" fails here instead of reading past it.
        if (fText.compare(fAt, n, word) != 0) return Fail("unknown word");
        fAt += n;
        return true;
    }
    static bool Digit(int c) { return c >= '0' && c <= '9'; }

    bool Value(Json* out, int depth)
    {
        // Depth counts enclosing arrays and objects; the cap stops deeply nested input from
        // recursing without limit.
        if (depth > 64) return Fail("nested too deeply");
        switch (Peek()) {
        case '{':
            return Object(out, depth);
        case '[':
            return Array(out, depth);
        case '"':
            out->kind = Json::kString;
            return String(&out->text);
        case 't':
            out->kind = Json::kBool;
            out->truth = true;
            return Word("true");
        case 'f':
            out->kind = Json::kBool;
            return Word("false");
        case 'n':
            out->kind = Json::kNull;
            return Word("null");
        default:
            // Any other first byte is tried as a number, so "inf", "+1", "'x'" and "True" all fail
            // in Number with "not a value".
            out->kind = Json::kNumber;
            return Number(&out->number);
        }
    }

    bool Object(Json* out, int depth)
    {
        out->kind = Json::kObject;
        // Steps over the '{' that Value has already seen.
        ++fAt;
        Space();
        if (Eat('}')) return true;
        for (;;) {
            std::string key;
            // After a comma a key must follow, so a trailing comma as in {"a": 1,} fails here.
            if (Peek() != '"') return Fail("a key must be a string");
            if (!String(&key)) return false;
            // The duplicate check runs before the key is stored, so {"a": 1, "a": 2} fails at the
            // second key.
            if (out->Member(key)) return Fail("a key given twice");
            Space();
            if (!Eat(':')) return Fail("':' missing after a key");
            Space();
            Json value;
            if (!Value(&value, depth + 1)) return false;
            out->keys.push_back(key);
            out->values.push_back(std::move(value));
            Space();
            if (Eat('}')) return true;
            if (!Eat(',')) return Fail("',' or '}' missing in an object");
            Space();
        }
    }

    bool Array(Json* out, int depth)
    {
        out->kind = Json::kArray;
        ++fAt;
        Space();
        if (Eat(']')) return true;
        for (;;) {
            Json value;
            // In "[1,]" the ']' reaches Value, then Number, which refuses it.
            if (!Value(&value, depth + 1)) return false;
            out->items.push_back(std::move(value));
            Space();
            if (Eat(']')) return true;
            if (!Eat(',')) return Fail("',' or ']' missing in an array");
            Space();
        }
    }

    bool Number(double* out)
    {
        const size_t start = fAt;
        Eat('-');
        // A leading 0 ends the integer part, so in "01" the '1' is left over and Parse reports
        // text after the value.
        if (Eat('0')) {
            // no leading zeros
        } else if (Digit(Peek()) && Peek() != '0') {
            while (Digit(Peek()))
                ++fAt;
        } else {
            return Fail("not a value");
        }
        if (Eat('.')) {
            if (!Digit(Peek())) return Fail("a digit must follow the decimal point");
            while (Digit(Peek()))
                ++fAt;
        }
        if (Eat('e') || Eat('E')) {
            // Accepts at most one sign: '+' is tried first, then '-'.
            if (!Eat('+')) Eat('-');
            if (!Digit(Peek())) return Fail("a digit must follow the exponent");
            while (Digit(Peek()))
                ++fAt;
        }
        *out = std::strtod(fText.substr(start, fAt - start).c_str(), nullptr);
        return true;
    }

    // Encodes a code point as UTF-8 in one to four bytes. For example, U+00E9 becomes 0xC0 | 3 =
    // 0xC3, then 0x80 | 0x29 = 0xA9. Callers pass at most 0x10FFFF.
    static void Append(std::string* out, uint32_t cp)
    {
        if (cp < 0x80) {
            *out += char(cp);
        } else if (cp < 0x800) {
            *out += char(0xC0 | cp >> 6);
            *out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *out += char(0xE0 | cp >> 12);
            *out += char(0x80 | (cp >> 6 & 0x3F));
            *out += char(0x80 | (cp & 0x3F));
        } else {
            *out += char(0xF0 | cp >> 18);
            *out += char(0x80 | (cp >> 12 & 0x3F));
            *out += char(0x80 | (cp >> 6 & 0x3F));
            *out += char(0x80 | (cp & 0x3F));
        }
    }

    // Reads exactly four hex digits in either case; on failure the cursor stays on the offending
    // byte.
    bool Hex4(uint32_t* out)
    {
        *out = 0;
        for (int i = 0; i < 4; ++i) {
            const int c = Peek();
            uint32_t d;
            if (Digit(c))
                d = uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                d = uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                d = uint32_t(c - 'A' + 10);
            else
                return Fail("four hex digits must follow \\u");
            *out = *out << 4 | d;
            ++fAt;
        }
        return true;
    }

    // One UTF-8 sequence, shortest form, no surrogates, at most U+10FFFF.
    bool Utf8(std::string* out)
    {
        const int lead = Peek();
        int extra;
        uint32_t cp, least;
        // Lead bytes 0xC0, 0xC1 and 0xF5 to 0xFF are refused outright, so "\xC0\xAF" fails here.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, cp = uint32_t(lead & 0x1F), least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, cp = uint32_t(lead & 0x0F), least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, cp = uint32_t(lead & 0x07), least = 0x10000;
        } else {
            return Fail("a byte that starts no UTF-8 character");
        }
        const size_t start = fAt++;
        for (int i = 0; i < extra; ++i) {
            const int c = Peek();
            // A lone "\xE9" fails here, because the byte after it is the closing quote.
            if (c < 0x80 || c > 0xBF) return Fail("a UTF-8 character cut short");
            cp = cp << 6 | uint32_t(c & 0x3F);
            ++fAt;
        }
        // least catches longer-than-needed forms, such as E0 80 80 decoding to 0; ED A0 80 decodes
        // to 0xD800, a surrogate.
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return Fail("a UTF-8 sequence of no character");
        // The original bytes are copied unchanged once the sequence is proven valid.
        out->append(fText, start, fAt - start);
        return true;
    }

    bool String(std::string* out)
    {
        // Value and Object call this only after seeing the opening quote.
        ++fAt; // the opening quote
        for (;;) {
            const int c = Peek();
            if (c < 0) return Fail("a string without its closing quote");
            if (c == '"') {
                ++fAt;
                return true;
            }
            // Raw bytes below 0x20 must be escaped, so a literal tab inside a string fails.
            if (c < 0x20) return Fail("a control character in a string");
            if (c >= 0x80) {
                if (!Utf8(out)) return false;
                continue;
            }
            ++fAt;
            if (c != '\\') {
                *out += char(c);
                continue;
            }
            // At the end of the text e is -1, which falls through to the default case.
            const int e = Peek();
            ++fAt;
            switch (e) {
            case '"':
                *out += '"';
                break;
            case '\\':
                *out += '\\';
                break;
            case '/':
                *out += '/';
                break;
            case 'b':
                *out += '\b';
                break;
            case 'f':
                *out += '\f';
                break;
            case 'n':
                *out += '\n';
                break;
            case 'r':
                *out += '\r';
                break;
            case 't':
                *out += '\t';
                break;
            case 'u': {
                uint32_t cp;
                if (!Hex4(&cp)) return false;
                if (cp >= 0xDC00 && cp <= 0xDFFF) return Fail("a lone low surrogate");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    uint32_t low;
                    if (!Eat('\\') || !Eat('u') || !Hex4(&low) || low < 0xDC00 || low > 0xDFFF)
                        return Fail("a high surrogate without its low one");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                Append(out, cp);
                break;
            }
            default:
                // Stepping back makes the reported offset point at the escape letter.
                --fAt;
                return Fail("an unknown escape");
            }
        }
    }
};

bool ParseJson(const std::string& text, Json* out, std::string* error)
{
    JsonParser parser(text);
    return parser.Parse(out, error);
}

// The parser itself, on texts whose verdict is known, so that a pass below means something.
TEST(StrictJson, AcceptsJsonAndRefusesWhatIsNot)
{
    // Each entry here must parse without error.
    const char* const good[] = {
        "{}",
        " [ ] ",
        "null",
        "-0",
        "1.5e-3",
        "2E+10",
        R"({"a": [1, true, false, null, "x"]})",
        R"("\u00e9\ud83d\ude00\"\\\/\b\f\n\r\t")",
        "\"caf\xC3\xA9\"",
        "[-1.25, 0.5, 100]",
    };
    // Each entry here must be refused, whether it is invalid JSON, a number that is not finite,
    // malformed UTF-8, or text before or after the value.
    const char* const bad[] = {
        "",
        "{",
        "[1,]",
        "{\"a\": 1,}",
        "-inf",
        "inf",
        "nan",
        "NaN",
        "Infinity",
        "-",
        "01",
        "1.",
        ".5",
        "1e",
        "+1",
        "[1 2]",
        "{\"a\" 1}",
        "{a: 1}",
        "{\"a\": 1, \"a\": 2}",
        "'x'",
        "\"tab\there\"",
        "\"\\x\"",
        "\"\\ud800\"",
        "\"\\udc00\"",
        "\"\xE9\"",
        "\"\xC0\xAF\"",
        "\"\xED\xA0\x80\"",
        "\"open",
        "tralala\n{}",
        "{} tralala",
        "nul",
        "True",
    };
    for (const char* text : good) {
        Json value;
        std::string error;
        EXPECT_TRUE(ParseJson(text, &value, &error)) << text << ": " << error;
    }
    for (const char* text : bad) {
        Json value;
        std::string error;
        EXPECT_FALSE(ParseJson(text, &value, &error)) << text;
    }
    Json value;
    std::string error;
    ASSERT_TRUE(ParseJson(R"({"s": "\u00e9\ud83d\ude00", "n": -12.5e1})", &value, &error)) << error;
    EXPECT_EQ(value.Member("s")->text, "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(value.Member("n")->number, -125.0);
}

// The tool with its standard output and standard error kept apart.
SolvaneHostRun Host(const std::string& args)
{
    // Only standard output is parsed, so any other text a plug-in prints there would make the
    // parse fail.
    return RunSolvaneHost(SOLVANE_HOST, args, SolvaneHostStreams::kApart);
}

bool NumberOrNull(const Json* v)
{
    // A missing member counts as a failure, the same as a member of any other kind.
    return v && (v->kind == Json::kNumber || v->kind == Json::kNull);
}

TEST(SolvaneHostInfo, EveryDeliverableDescribesItselfInValidJson)
{
    const std::string bundles = std::string(SOLVANE_BINARY_DIR) + "/bundles/";
    const std::vector<std::string> deliverables = {
        "drennic-rtas",  "drennic-au",    "drennic-mas",    "quintavel-rtas", "quintavel-au",
        "quintavel-mas", "quintavel-vst", "verrimond-rtas", "verrimond-au",   "verrimond-mas",
    };
    for (const std::string& name : deliverables) {
        SCOPED_TRACE(name);
        const SolvaneHostRun run = Host("info " + bundles + name);
        ASSERT_EQ(run.status, 0) << run.err;
        Json info;
        std::string error;
        ASSERT_TRUE(ParseJson(run.out, &info, &error)) << error << "\n" << run.out;
        ASSERT_EQ(info.kind, Json::kObject);
        const Json* format = info.Member("format");
        ASSERT_NE(format, nullptr);
        // The format is the part of the name after its first '-', for example "vst" for
        // "quintavel-vst".
        EXPECT_EQ(format->text, name.substr(name.find('-') + 1));
        const Json* variants = info.Member("variants");
        ASSERT_TRUE(variants && variants->kind == Json::kArray);
        EXPECT_FALSE(variants->items.empty());
        for (const Json& v : variants->items) {
            ASSERT_EQ(v.kind, Json::kObject);
            // Every variant must carry numeric index, inputs and outputs.
            for (const char* key : {"index", "inputs", "outputs"})
                EXPECT_TRUE(v.Member(key) && v.Member(key)->kind == Json::kNumber) << key;
        }
        const Json* params = info.Member("parameters");
        ASSERT_TRUE(params && params->kind == Json::kArray);
        EXPECT_FALSE(params->items.empty());
        for (const Json& p : params->items) {
            ASSERT_EQ(p.kind, Json::kObject);
            ASSERT_TRUE(p.Member("index") && p.Member("index")->kind == Json::kNumber);
            ASSERT_TRUE(p.Member("name") && p.Member("name")->kind == Json::kString);
            EXPECT_FALSE(p.Member("name")->text.empty());
            // The range and default members may be null, which is how a value that is not finite
            // is written.
            for (const char* key : {"minimum", "maximum", "default"})
                EXPECT_TRUE(NumberOrNull(p.Member(key))) << p.Member("name")->text << " " << key;
            EXPECT_TRUE(p.Member("value_text") && p.Member("value_text")->kind == Json::kString);
        }
        // What the equaliser prints while it loads goes to standard error, not nowhere.
        if (name == "verrimond-rtas" || name == "verrimond-au") {
            // Text the equaliser prints while loading must reach standard error, not be dropped.
            EXPECT_NE(run.err.find("tralala"), std::string::npos);
        }
    }
}

// The RTAS faders reach down to minus infinity: null in JSON, while the value's text stays the
// plug-in's own.
TEST(SolvaneHostInfo, AMinimumThatIsNotFiniteIsWrittenAsNull)
{
    const SolvaneHostRun run = Host("info " + std::string(SOLVANE_BINARY_DIR) + "/bundles/verrimond-rtas");
    ASSERT_EQ(run.status, 0) << run.err;
    Json info;
    std::string error;
    ASSERT_TRUE(ParseJson(run.out, &info, &error)) << error;
    const Json* params = info.Member("parameters");
    ASSERT_NE(params, nullptr);
    int faders = 0;
    for (const Json& p : params->items) {
        const std::string& name = p.Member("name")->text; // "Fader 01" to "Fader 32"
        // Keeps only names of eight characters that start with "Fader ", such as "Fader 05".
        if (name.size() != 8 || name.rfind("Fader ", 0) != 0) continue;
        ++faders;
        EXPECT_EQ(p.Member("minimum")->kind, Json::kNull) << name;
        EXPECT_EQ(p.Member("maximum")->kind, Json::kNumber) << name;
        EXPECT_EQ(p.Member("value_text")->text, "0 dB") << name;
    }
    // Exactly 32 such faders must be found, each with a null minimum.
    EXPECT_EQ(faders, 32);
}

} // namespace
