// rescomp: compiles layout resources written as text into a resource file.
//
//   rescomp -o <output.rsrc> [--base <shared.restext>]... <input.restext>...
//
// The output is written anew from all inputs together. A resource of a --base file (the layouts every
// plug-in shares) gives way to one of the same type and ID in a later input; anywhere else the same type
// and ID twice is an error. On any error rescomp names the file and line,
// writes nothing and exits with status 1.
//
// The text format
// ---------------
// A '#' at the start of a token starts a comment that runs to the end of the line ("STR#" is a word). Tokens
// are separated by blanks. Numbers are decimal with an optional sign, or hexadecimal after "0x"; every number
// must fit the field it fills (16-bit fields take -32768..65535). Strings are in double quotes, written in
// UTF-8 and stored in Mac Roman (a character Mac Roman lacks is an error); escapes: \" \\ \n \r \t and \xHH
// for one raw byte. Every resource starts with a line "TYPE id [\"name\"]"; the types written on several
// lines end with a line "end".
//
//   RECT 128 10 20 110 220                      # top left bottom right
//   STR  1001 "48000.000000"                    # type 'STR ': a Pascal string
//   STR# 300 "named"                            # type 'STR#': a count, then Pascal strings
//       "first"
//       "second"
//   end
//   DLOG 1000                                   # dialog template
//       bounds 0 0 300 420                      # required
//       procid 0  visible 1  goaway 0  refcon 0  items 1000  title "About"  position 0
//   end                                         # items defaults to the DLOG's own ID
//   DITL 1000                                   # item list: one item per line, in order
//       text    10 10 30 200 "KCPellan,12,6001,3,4"    # static text
//       edit    40 10 60 200 "initial"                 # editable text
//       button  70 10 90 80 "OK"                       # also: checkbox, radio
//       control 70 90 90 160 128                       # a control by 'CNTL' ID
//       picture 100 10 200 200 5000                    # by picture ID
//       icon    100 210 132 242 128
//       user    0 0 300 420                            # user item
//       text    0 0 10 10 "disabled item" disabled     # any item may end with "disabled"
//   end
//   MENU 5110
//       title "Pitch grid"                      # first line of a menu
//       item "Chromatic" key "C" mark "\x12" style 0 icon 0   # all after the text optional
//       item "Later" disabled
//       separator                               # a disabled "-" item
//   end
//   data 'snd ' 128 "name"                      # any type, raw bytes as hexadecimal digits
//       00 01 0203 ff
//   end
//   file 'PNG ' 700 "pictures/700.png"          # any type, the bytes of a file (path relative to
//                                               # the text file)
//
// Layout of the binary forms (all big-endian, as the resource file stores them): RECT 8 bytes; DLOG
// bounds, procID, visible byte + pad, goAway byte + pad, refCon (32-bit), item list ID, title, pad to
// even, position; DITL count - 1, then per item a 4-byte placeholder, rect, type byte, data length
// byte, data, pad to even (static text 8, edit text 16, button 4, check box 5, radio 6, control 7,
// icon 32, picture 64, user 0; +128 disabled; control, icon and picture data is the 16-bit ID);
// MENU ID, width 0, height 0, procID 0, filler 0, enable flags (bit 0 the menu, bit n item n), title,
// then per item text, icon, key, mark, style, and a closing 0.
#include "platform/toolbox/ByteOrder.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/Resources.h"
#include "platform/toolbox/TextEncoding.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

struct Resource {
    ResType type;
    ResID id;
    std::string name; // Mac Roman
    Bytes data;       // big-endian
    std::string where;
    bool base = false; // from a --base file: a later input may replace it
};

struct CompileError {
    std::string message;
};

struct Token {
    enum Kind { Word, Number, String, Type } kind;
    std::string text; // word text, string bytes (Mac Roman), or type characters
    long long number = 0;
};

class Line
{
public:
    Line(std::vector<Token> t, std::string w) : where(std::move(w)), tokens_(std::move(t)) {}
    bool Done() const { return at_ >= tokens_.size(); }
    const Token* Peek() const { return Done() ? nullptr : &tokens_[at_]; }
    bool PeekWord(const char* w) const { return Peek() && Peek()->kind == Token::Word && Peek()->text == w; }
    [[noreturn]] void Fail(const std::string& m) const { throw CompileError{where + ": " + m}; }
    std::string Word()
    {
        if (Done() || tokens_[at_].kind != Token::Word) Fail("expected a word");
        return tokens_[at_++].text;
    }
    long long Number(long long lo, long long hi, const char* what)
    {
        if (Done() || tokens_[at_].kind != Token::Number) Fail(std::string("expected a number for ") + what);
        long long v = tokens_[at_++].number;
        if (v < lo || v > hi) Fail(std::string(what) + " out of range");
        return v;
    }
    int16_t Int16(const char* what) { return int16_t(Number(-32768, 65535, what)); }
    std::string String(const char* what, size_t maxLen = 255)
    {
        if (Done() || tokens_[at_].kind != Token::String) Fail(std::string("expected a string for ") + what);
        std::string s = tokens_[at_++].text;
        if (s.size() > maxLen) Fail(std::string(what) + " longer than " + std::to_string(maxLen) + " bytes");
        return s;
    }
    bool MaybeString(std::string& out)
    {
        if (Done() || tokens_[at_].kind != Token::String) return false;
        out = tokens_[at_++].text;
        return true;
    }
    ResType Type()
    {
        if (Done() || tokens_[at_].kind != Token::Type) Fail("expected a type in single quotes");
        const std::string& t = tokens_[at_++].text;
        return GetBE32(reinterpret_cast<const uint8_t*>(t.data()));
    }
    void End()
    {
        if (!Done()) Fail("unexpected text at the end of the line");
    }
    const std::vector<Token>& Tokens() const { return tokens_; }

    std::string where;

private:
    std::vector<Token> tokens_;
    size_t at_ = 0;
};

// Splits one line into tokens.
std::vector<Token> Tokenise(const std::string& s, const std::string& where)
{
    std::vector<Token> out;
    size_t i = 0;
    auto fail = [&](const std::string& m) { throw CompileError{where + ": " + m}; };
    while (i < s.size()) {
        char c = s[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            std::string utf8, roman;
            ++i;
            for (;;) {
                if (i >= s.size()) fail("unterminated string");
                char d = s[i++];
                if (d == '"') break;
                if (d != '\\') {
                    utf8 += d;
                    continue;
                }
                if (i >= s.size()) fail("unterminated string");
                char e = s[i++];
                switch (e) {
                case '"':
                    utf8 += '"';
                    break;
                case '\\':
                    utf8 += '\\';
                    break;
                case 'n':
                    utf8 += '\n';
                    break;
                case 'r':
                    utf8 += '\r';
                    break;
                case 't':
                    utf8 += '\t';
                    break;
                case 'x': {
                    if (i + 2 > s.size() || !std::isxdigit(uint8_t(s[i])) ||
                        !std::isxdigit(uint8_t(s[i + 1])))
                        fail("\\x needs two hexadecimal digits");
                    // A raw Mac Roman byte: convert what came before, then append the byte itself.
                    if (!UTF8ToMacRoman(utf8.data(), utf8.size(), roman)) fail("a character Mac Roman lacks");
                    utf8.clear();
                    roman += char(std::strtol(s.substr(i, 2).c_str(), nullptr, 16));
                    i += 2;
                    break;
                }
                default:
                    fail(std::string("unknown escape \\") + e);
                }
            }
            if (!UTF8ToMacRoman(utf8.data(), utf8.size(), roman)) fail("a character Mac Roman lacks");
            out.push_back({Token::String, roman});
        } else if (c == '\'') {
            if (i + 5 >= s.size() || s[i + 5] != '\'') fail("a type is four characters in single quotes");
            out.push_back({Token::Type, s.substr(i + 1, 4)});
            i += 6;
        } else {
            size_t start = i;
            while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r' && s[i] != '"')
                ++i;
            std::string w = s.substr(start, i - start);
            bool numeric = std::isdigit(uint8_t(w[0])) ||
                           ((w[0] == '-' || w[0] == '+') && w.size() > 1 && std::isdigit(uint8_t(w[1])));
            if (numeric) {
                errno = 0;
                char* end = nullptr;
                long long v = std::strtoll(w.c_str(), &end, 0);
                Token t{errno || *end ? Token::Word : Token::Number, w}; // e.g. hexadecimal data digits
                t.number = v;
                out.push_back(t);
            } else {
                out.push_back({Token::Word, w});
            }
        }
    }
    return out;
}

void Put16(Bytes& b, int v)
{
    uint8_t x[2];
    PutBE16(x, uint32_t(v));
    b.insert(b.end(), x, x + 2);
}
void Put32(Bytes& b, long long v)
{
    uint8_t x[4];
    PutBE32(x, uint32_t(v));
    b.insert(b.end(), x, x + 4);
}
void PutP(Bytes& b, const std::string& s)
{
    b.push_back(uint8_t(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}
void PadEven(Bytes& b)
{
    if (b.size() & 1) b.push_back(0);
}

class Compiler
{
public:
    std::vector<Resource> resources;

    void CompileFile(const std::string& path, bool base = false)
    {
        fBase = base;
        std::ifstream in(path, std::ios::binary);
        if (!in) throw CompileError{path + ": cannot be read"};
        std::string folder = path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/'));
        std::vector<Line> lines;
        std::string text;
        int n = 0;
        while (std::getline(in, text)) {
            ++n;
            std::string where = path + ":" + std::to_string(n);
            auto tokens = Tokenise(text, where);
            if (!tokens.empty()) lines.emplace_back(std::move(tokens), where);
        }
        for (size_t i = 0; i < lines.size();)
            i = Resource1(lines, i, folder);
    }

private:
    bool fBase = false;

    size_t Resource1(std::vector<Line>& lines, size_t i, const std::string& folder)
    {
        Line& head = lines[i];
        Resource r;
        r.where = head.where;
        std::string kind = head.Word();
        if (kind == "data" || kind == "file") {
            r.type = head.Type();
        } else if (kind == "RECT" || kind == "DLOG" || kind == "DITL" || kind == "MENU" || kind == "STR#") {
            r.type = FourCC4(kind);
        } else if (kind == "STR") {
            r.type = FourCC("STR ");
        } else {
            head.Fail("unknown resource kind " + kind);
        }
        r.id = ResID(head.Number(-32768, 32767, "resource ID"));
        std::string name;
        if (head.MaybeString(name)) r.name = name;
        size_t next = i + 1;
        if (kind == "RECT") {
            for (int k = 0; k < 4; ++k)
                Put16(r.data, head.Int16("rectangle"));
            head.End();
        } else if (kind == "STR") {
            if (r.name.size() && head.Done()) { // a single string was the text, not a name
                if (r.name.size() > 255) head.Fail("text longer than 255 bytes");
                PutP(r.data, r.name);
                r.name.clear();
            } else {
                PutP(r.data, head.String("text"));
                head.End();
            }
        } else if (kind == "file") {
            if (head.Done()) {
                if (r.name.empty()) head.Fail("expected a file path");
                name = r.name;
                r.name.clear();
            } else {
                name = head.String("file path", 4096);
            }
            head.End();
            std::ifstream f(folder + "/" + name, std::ios::binary);
            if (!f) head.Fail("cannot read " + name);
            r.data.assign(std::istreambuf_iterator<char>(f), {});
        } else {
            head.End();
            size_t end = next;
            while (end < lines.size() && !(lines[end].PeekWord("end") && lines[end].Tokens().size() == 1))
                ++end;
            if (end == lines.size()) head.Fail("no \"end\" for this resource");
            std::vector<Line*> body;
            for (size_t k = next; k < end; ++k)
                body.push_back(&lines[k]);
            if (kind == "DLOG") Dlog(r, body, head);
            if (kind == "DITL") Ditl(r, body);
            if (kind == "MENU") Menu(r, body, head);
            if (kind == "STR#") StrList(r, body);
            if (kind == "data") Hex(r, body);
            next = end + 1;
        }
        if (r.name.size() > 255) head.Fail("name longer than 255 bytes");
        if (r.data.size() > 0xFFFFFF) head.Fail("resource too large");
        r.base = fBase;
        for (auto& o : resources)
            if (o.type == r.type && o.id == r.id) {
                if (!o.base || fBase) head.Fail("the same type and ID as " + o.where);
                o = std::move(r);
                return next;
            }
        resources.push_back(std::move(r));
        return next;
    }

    static ResType FourCC4(const std::string& s)
    {
        return GetBE32(reinterpret_cast<const uint8_t*>(s.data()));
    }

    void Dlog(Resource& r, std::vector<Line*>& body, Line& head)
    {
        int rect[4] = {0, 0, 0, 0};
        bool hasBounds = false;
        long long procID = 0, visible = 1, goAway = 0, refCon = 0, items = r.id, position = 0;
        std::string title;
        for (Line* l : body) {
            while (!l->Done()) {
                std::string key = l->Word();
                if (key == "bounds") {
                    for (int& v : rect)
                        v = l->Int16("bounds");
                    hasBounds = true;
                } else if (key == "procid") {
                    procID = l->Int16("procid");
                } else if (key == "visible") {
                    visible = l->Number(0, 1, "visible");
                } else if (key == "goaway") {
                    goAway = l->Number(0, 1, "goaway");
                } else if (key == "refcon") {
                    refCon = l->Number(INT32_MIN, UINT32_MAX, "refcon");
                } else if (key == "items") {
                    items = l->Int16("items");
                } else if (key == "title") {
                    title = l->String("title");
                } else if (key == "position") {
                    position = l->Int16("position");
                } else {
                    l->Fail("unknown DLOG field " + key);
                }
            }
        }
        if (!hasBounds) head.Fail("a DLOG needs bounds");
        for (int v : rect)
            Put16(r.data, v);
        Put16(r.data, int(procID));
        r.data.push_back(uint8_t(visible));
        r.data.push_back(0);
        r.data.push_back(uint8_t(goAway));
        r.data.push_back(0);
        Put32(r.data, refCon);
        Put16(r.data, int(items));
        PutP(r.data, title);
        PadEven(r.data);
        Put16(r.data, int(position));
    }

    void Ditl(Resource& r, std::vector<Line*>& body)
    {
        static const std::map<std::string, int> kTypes = {
            {"user", 0}, {"button", 4}, {"checkbox", 5}, {"radio", 6},    {"control", 7},
            {"text", 8}, {"edit", 16},  {"icon", 32},    {"picture", 64},
        };
        Put16(r.data, int(body.size()) - 1);
        for (Line* l : body) {
            std::string kind = l->Word();
            auto it = kTypes.find(kind);
            if (it == kTypes.end()) l->Fail("unknown item kind " + kind);
            int type = it->second;
            int rect[4];
            for (int& v : rect)
                v = l->Int16("item rectangle");
            Bytes data;
            if (type == 7 || type == 32 || type == 64) {
                Put16(data, l->Int16("resource ID"));
            } else if (type != 0) {
                std::string text = l->String("item text");
                if ((type == 8 || type == 16) && text.size() > 127)
                    std::fprintf(stderr, "%s: warning: item text over 127 bytes\n", l->where.c_str());
                data.assign(text.begin(), text.end());
            }
            if (l->PeekWord("disabled")) {
                l->Word();
                type |= 128;
            }
            l->End();
            Put32(r.data, 0);
            for (int v : rect)
                Put16(r.data, v);
            r.data.push_back(uint8_t(type));
            r.data.push_back(uint8_t(data.size()));
            r.data.insert(r.data.end(), data.begin(), data.end());
            PadEven(r.data);
        }
        if (body.size() > 32767) body.front()->Fail("too many items");
    }

    void Menu(Resource& r, std::vector<Line*>& body, Line& head)
    {
        if (body.empty() || !body.front()->PeekWord("title")) head.Fail("a MENU starts with its title");
        Bytes items;
        uint32_t enable = 1;
        std::string title;
        int n = 0;
        for (Line* l : body) {
            std::string key = l->Word();
            if (key == "title") {
                if (l != body.front()) l->Fail("only one title");
                title = l->String("title");
                l->End();
                continue;
            }
            ++n;
            std::string text;
            int icon = 0, style = 0;
            std::string keyEq, mark;
            bool enabled = true;
            if (key == "separator") {
                text = "-";
                enabled = false;
            } else if (key == "item") {
                text = l->String("item text");
                while (!l->Done()) {
                    std::string opt = l->Word();
                    if (opt == "key")
                        keyEq = l->String("key", 1);
                    else if (opt == "mark")
                        mark = l->String("mark", 1);
                    else if (opt == "icon")
                        icon = int(l->Number(0, 255, "icon"));
                    else if (opt == "style")
                        style = int(l->Number(0, 255, "style"));
                    else if (opt == "disabled")
                        enabled = false;
                    else
                        l->Fail("unknown item option " + opt);
                }
            } else {
                l->Fail("expected item, separator or title");
            }
            l->End();
            if (text.empty()) l->Fail("an item needs text");
            if (enabled && n < 32) enable |= 1u << n;
            if (!enabled && n >= 32) l->Fail("items after the 31st cannot be disabled");
            PutP(items, text);
            items.push_back(uint8_t(icon));
            items.push_back(keyEq.empty() ? 0 : uint8_t(keyEq[0]));
            items.push_back(mark.empty() ? 0 : uint8_t(mark[0]));
            items.push_back(uint8_t(style));
        }
        Put16(r.data, r.id);
        Put16(r.data, 0);
        Put16(r.data, 0);
        Put16(r.data, 0);
        Put16(r.data, 0);
        Put32(r.data, enable);
        PutP(r.data, title);
        r.data.insert(r.data.end(), items.begin(), items.end());
        r.data.push_back(0);
    }

    void StrList(Resource& r, std::vector<Line*>& body)
    {
        Bytes strings;
        int n = 0;
        for (Line* l : body) {
            while (!l->Done()) {
                PutP(strings, l->String("string"));
                ++n;
            }
        }
        if (n > 32767) body.front()->Fail("too many strings");
        Put16(r.data, n);
        r.data.insert(r.data.end(), strings.begin(), strings.end());
    }

    void Hex(Resource& r, std::vector<Line*>& body)
    {
        for (Line* l : body) {
            std::string digits;
            for (const Token& t : l->Tokens()) {
                if (t.kind != Token::Word && t.kind != Token::Number) l->Fail("expected hexadecimal digits");
                digits += t.text;
            }
            if (digits.size() % 2) l->Fail("an odd number of hexadecimal digits");
            for (size_t k = 0; k < digits.size(); k += 2) {
                if (!std::isxdigit(uint8_t(digits[k])) || !std::isxdigit(uint8_t(digits[k + 1])))
                    l->Fail("expected hexadecimal digits");
                r.data.push_back(uint8_t(std::strtol(digits.substr(k, 2).c_str(), nullptr, 16)));
            }
        }
    }
};

int Write(const std::vector<Resource>& resources, const std::string& out)
{
    std::string tmp = out + ".part";
    std::remove(tmp.c_str());
    if (CreateResFileAtPath(tmp.c_str()) != noErr) {
        std::fprintf(stderr, "rescomp: cannot create %s (%d)\n", tmp.c_str(), ResError());
        return 1;
    }
    ResFileRefNum saved = CurResFile();
    ResFileRefNum ref = OpenResFileAtPath(tmp.c_str(), fsRdWrPerm);
    if (ref < 0) {
        std::fprintf(stderr, "rescomp: cannot open %s (%d)\n", tmp.c_str(), ResError());
        return 1;
    }
    for (const Resource& r : resources) {
        Handle h = nullptr;
        if (PtrToHand(r.data.data(), &h, Size(r.data.size())) != noErr) return 1;
        if (!ResourceBigEndianToNative(r.type, *h, r.data.size())) {
            std::fprintf(stderr, "%s: the resource does not have the layout of its type\n", r.where.c_str());
            return 1;
        }
        Str255 name;
        name[0] = uint8_t(r.name.size());
        std::memcpy(name + 1, r.name.data(), r.name.size());
        AddResource(h, r.type, r.id, name);
        if (ResError() != noErr) {
            std::fprintf(stderr, "%s: cannot add the resource (%d)\n", r.where.c_str(), ResError());
            return 1;
        }
    }
    CloseResFile(ref);
    UseResFile(saved);
    if (ResError() != noErr) {
        std::fprintf(stderr, "rescomp: cannot write %s\n", tmp.c_str());
        return 1;
    }
    if (std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::fprintf(stderr, "rescomp: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string out;
    std::vector<std::pair<std::string, bool>> inputs; // path, base
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc)
            out = argv[++i];
        else if (std::strcmp(argv[i], "--base") == 0 && i + 1 < argc)
            inputs.emplace_back(argv[++i], true);
        else
            inputs.emplace_back(argv[i], false);
    }
    if (out.empty() || inputs.empty()) {
        std::fprintf(stderr,
                     "usage: rescomp -o <output.rsrc> [--base <shared.restext>]... <input.restext>...\n");
        return 2;
    }
    Compiler c;
    try {
        for (auto& [path, base] : inputs)
            c.CompileFile(path, base);
    } catch (const CompileError& e) {
        std::fprintf(stderr, "%s\n", e.message.c_str());
        return 1;
    }
    return Write(c.resources, out);
}
