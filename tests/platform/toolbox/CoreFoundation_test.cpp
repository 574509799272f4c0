/*
 * Tests the CoreFoundation layer: string encoding conversions and ownership, number conversion
 * with loss reporting, retain counting in dictionaries and arrays, XML property list writing and
 * reading, and bundle registration and resource lookup. Each test creates its objects, checks
 * results and retain counts, and releases what it created. Parser tests feed both well-formed
 * foreign documents and a table of broken ones, and require an error message that begins with
 * "line " for every failure. The two helpers below convert strings back to UTF-8 for comparison
 * and wrap raw bytes in CFData.
 */
#include "platform/toolbox/CoreFoundation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
// Converts into a 1024-byte stack buffer and reports a failed conversion as a test failure.
// Because a failed conversion leaves the buffer empty, callers then compare against "".
std::string Utf8(CFStringRef s)
{
    char buf[1024];
    EXPECT_TRUE(CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingUTF8));
    return buf;
}
// Takes the byte count from the string's size rather than from a NUL, so documents with embedded
// NUL bytes keep them.
CFDataRef DataOf(const std::string& s)
{
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(s.data()), CFIndex(s.size()));
}
} // namespace

TEST(CFString, MacRomanTextRoundTripsThroughUnicode)
{
    // Bytes 1 to 255, leaving out 0, which would end the C string early; so the Unicode form has
    // 255 characters.
    std::string roman;
    for (int c = 1; c < 256; ++c)
        roman += char(c);
    CFStringRef s = CFStringCreateWithCString(nullptr, roman.c_str(), kCFStringEncodingMacRoman);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(CFStringGetLength(s), 255);
    char back[300];
    ASSERT_TRUE(CFStringGetCString(s, back, sizeof back, kCFStringEncodingMacRoman));
    EXPECT_EQ(std::string(back), roman);
    // Bytes above 127 have no ASCII form, so the whole conversion fails.
    EXPECT_FALSE(CFStringGetCString(s, back, sizeof back, kCFStringEncodingASCII));
    EXPECT_STREQ(back, "") << "a failed conversion leaves an empty string";
    CFRelease(s);

    // The single high byte becomes a two-byte UTF-8 sequence, as the expected string shows.
    CFStringRef cafe = CFStringCreateWithCString(nullptr, "Caf\x8e", kCFStringEncodingMacRoman);
    EXPECT_EQ(Utf8(cafe), "Caf\xc3\xa9");
    char small[5];
    // The UTF-8 form is 5 bytes and needs a sixth for the NUL, but the buffer has only 5; the Mac
    // Roman form, 4 bytes plus NUL, fits.
    EXPECT_FALSE(CFStringGetCString(cafe, small, sizeof small, kCFStringEncodingUTF8))
        << "5 bytes + NUL do not fit";
    EXPECT_TRUE(CFStringGetCString(cafe, small, sizeof small, kCFStringEncodingMacRoman));
    Str255 p;
    ASSERT_TRUE(CFStringGetPascalString(cafe, p, sizeof p, kCFStringEncodingMacRoman));
    // The length byte counts the 4 characters, and p[4] holds the last one in its Mac Roman byte.
    EXPECT_EQ(p[0], 4);
    EXPECT_EQ(p[4], 0x8e);
    // The string gives no direct pointer in this encoding, so callers must fall back to copying
    // with CFStringGetCString.
    EXPECT_EQ(CFStringGetCStringPtr(cafe, kCFStringEncodingMacRoman), nullptr);
    CFRelease(cafe);

    EXPECT_EQ(CFStringCreateWithCString(nullptr, "\xff", kCFStringEncodingUTF8), nullptr)
        << "bad UTF-8 is refused";
    CFStringRef japanese = CFStringCreateWithCString(nullptr, "\xe6\x97\xa5", kCFStringEncodingUTF8);
    // The three-byte UTF-8 character has no Mac Roman form, so the Pascal conversion fails.
    EXPECT_FALSE(CFStringGetPascalString(japanese, p, sizeof p, kCFStringEncodingMacRoman));
    CFRelease(japanese);
}

TEST(CFString, NoCopyConstantsAndFormats)
{
    char line[] = "Log is up: test RTAS";
    CFStringRef s =
        CFStringCreateWithCStringNoCopy(nullptr, line, kCFStringEncodingMacRoman, kCFAllocatorNull);
    // Changing the buffer after creation must not show in the string, which still reads the
    // original text below.
    line[0] = 'X'; // the caller keeps its buffer
    EXPECT_EQ(Utf8(s), "Log is up: test RTAS");
    CFShow(s);
    CFRelease(s);

    char* owned = static_cast<char*>(std::malloc(4));
    std::memcpy(owned, "abc", 4);
    // With kCFAllocatorDefault the string takes over the malloc'd buffer and frees it on release,
    // so the test never frees it itself.
    CFStringRef o =
        CFStringCreateWithCStringNoCopy(nullptr, owned, kCFStringEncodingASCII, kCFAllocatorDefault);
    EXPECT_EQ(Utf8(o), "abc"); // the buffer was handed over (ASan sees a leak otherwise)
    CFRelease(o);

    // Equal literals give the same pointer, so constants can be compared by address.
    EXPECT_EQ(CFSTR("drennic-rtas"), CFSTR("drennic-rtas")) << "one constant per text";
    CFRelease(CFSTR("drennic-rtas")); // constants ignore release
    EXPECT_EQ(Utf8(CFSTR("drennic-rtas")), "drennic-rtas");

    CFStringRef f = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%s %d"), "x", 7);
    EXPECT_EQ(Utf8(f), "x 7");
    // Case is ignored here; on the next line the strings differ only in their last character, and
    // '7' sorts before '8'.
    EXPECT_EQ(CFStringCompare(f, CFSTR("X 7"), kCFCompareCaseInsensitive), kCFCompareEqualTo);
    EXPECT_EQ(CFStringCompare(f, CFSTR("x 8"), 0), kCFCompareLessThan);
    CFRelease(f);
    CFMutableStringRef m = CFStringCreateMutable(nullptr, 0);
    CFStringAppendCString(m, "a", kCFStringEncodingASCII);
    CFStringAppend(m, CFSTR("b"));
    EXPECT_EQ(Utf8(m), "ab");
    CFRelease(m);
}

TEST(CFNumber, ValuesConvertAndReportLoss)
{
    // Each block converts one stored value into another type and checks the return flag and the
    // value written.
    int32_t i = -7;
    CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &i);
    double d = 0;
    EXPECT_TRUE(CFNumberGetValue(n, kCFNumberFloat64Type, &d));
    EXPECT_EQ(d, -7.0);
    EXPECT_FALSE(CFNumberIsFloatType(n));
    CFRelease(n);

    float f = 1.5f;
    n = CFNumberCreate(nullptr, kCFNumberFloat32Type, &f);
    int16_t s = 0;
    // Even when the conversion reports loss it still writes the truncated value, 1.
    EXPECT_FALSE(CFNumberGetValue(n, kCFNumberSInt16Type, &s)) << "1.5 does not fit an integer exactly";
    EXPECT_EQ(s, 1);
    CFRelease(n);

    int64_t big = 100000;
    n = CFNumberCreate(nullptr, kCFNumberSInt64Type, &big);
    EXPECT_FALSE(CFNumberGetValue(n, kCFNumberSInt16Type, &s));
    EXPECT_EQ(s, 32767) << "saturated, not wrapped";
    CFRelease(n);

    double nan = NAN;
    n = CFNumberCreate(nullptr, kCFNumberFloat64Type, &nan);
    int32_t out = 5;
    // NaN has no integer value: the call fails and writes 0 over the earlier 5.
    EXPECT_FALSE(CFNumberGetValue(n, kCFNumberSInt32Type, &out));
    EXPECT_EQ(out, 0);
    CFRelease(n);
}

TEST(CFContainers, RetainWhatTheyHoldAndReleaseItOnce)
{
    // Both strings start with a retain count of 1; the counts below are traced from there.
    CFStringRef v = CFStringCreateWithCString(nullptr, "value", kCFStringEncodingASCII);
    CFStringRef k = CFStringCreateWithCString(nullptr, "Grain length", kCFStringEncodingASCII);
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(d, k, v);
    // The dictionary retains the value it stores: 1 from creation plus 1 from the dictionary.
    EXPECT_EQ(CFGetRetainCount(v), 2);
    CFStringRef k2 = CFStringCreateWithCString(nullptr, "Grain length", kCFStringEncodingASCII);
    // k2 is a separate object with the same text, so the lookup finds the entry by comparing
    // values, not pointers.
    EXPECT_EQ(CFDictionaryGetValue(d, k2), v) << "keys compare by value";
    CFDictionaryAddValue(d, k2, CFSTR("other"));
    EXPECT_EQ(CFDictionaryGetValue(d, k), v) << "AddValue keeps an existing entry";
    // Setting through k2 replaces v under the same key and releases it, so its count falls back to
    // 1, and the entry count stays at 1.
    CFDictionarySetValue(d, k2, CFSTR("other"));
    EXPECT_EQ(CFGetRetainCount(v), 1);
    EXPECT_EQ(CFDictionaryGetCount(d), 1);
    // Removing by k removes the entry last set through k2, since both name one key.
    CFDictionaryRemoveValue(d, k);
    EXPECT_FALSE(CFDictionaryContainsKey(d, k));

    CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    CFArrayAppendValue(a, v);
    CFArrayAppendValue(a, v);
    // Each append retains again, even for a repeated value: 1 + 2 = 3.
    EXPECT_EQ(CFGetRetainCount(v), 3);
    CFArrayRemoveValueAtIndex(a, 0);
    EXPECT_EQ(CFGetRetainCount(v), 2);
    // The dictionary now holds the only retain on the array once a is released, so releasing the
    // dictionary frees the array and its remaining hold on v.
    CFDictionarySetValue(d, k, a);
    CFRelease(a);
    CFRelease(d); // frees the array too
    EXPECT_EQ(CFGetRetainCount(v), 1);
    CFRelease(v);
    CFRelease(k);
    CFRelease(k2);
}

TEST(CFPropertyList, AnAudioUnitStyleStateRoundTrips)
{
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks);
    // The type value is written below as its decimal integer, 1635083896.
    int32_t version = 0, type = 0x61756678;
    double gain = 0.1;
    float third = 1.0f / 3.0f;
    CFNumberRef n1 = CFNumberCreate(nullptr, kCFNumberSInt32Type, &version);
    CFNumberRef n2 = CFNumberCreate(nullptr, kCFNumberSInt32Type, &type);
    CFNumberRef n3 = CFNumberCreate(nullptr, kCFNumberFloat64Type, &gain);
    CFNumberRef n4 = CFNumberCreate(nullptr, kCFNumberFloat32Type, &third);
    CFDictionarySetValue(d, CFSTR("version"), n1);
    CFDictionarySetValue(d, CFSTR("type"), n2);
    CFDictionarySetValue(d, CFSTR("Wet <&> dry"), n3);
    CFDictionarySetValue(d, CFSTR("third"), n4);
    CFStringRef name = CFStringCreateWithCString(nullptr, "Caf\xc3\xa9 \xe6\x97\xa5", kCFStringEncodingUTF8);
    CFDictionarySetValue(d, CFSTR("name"), name);
    UInt8 bytes[300];
    for (int i = 0; i < 300; ++i)
        bytes[i] = UInt8(i * 7);
    // 299 bytes is not a multiple of three, so the encoded data ends with padding; the bytes wrap
    // every 256 because i * 7 is cut to a UInt8.
    CFDataRef blob = CFDataCreate(nullptr, bytes, 299);
    CFDictionarySetValue(d, CFSTR("data"), blob);
    CFMutableArrayRef arr = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    CFArrayAppendValue(arr, kCFBooleanTrue);
    CFArrayAppendValue(arr, kCFBooleanFalse);
    CFDictionarySetValue(d, CFSTR("flags"), arr);
    // An empty array checks that an empty container is written and read back.
    CFMutableArrayRef empty = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    CFDictionarySetValue(d, CFSTR("empty"), empty);

    CFDataRef xml = CFPropertyListCreateXMLData(nullptr, d);
    ASSERT_NE(xml, nullptr);
    std::string text(reinterpret_cast<const char*>(CFDataGetBytePtr(xml)), size_t(CFDataGetLength(xml)));
    // The key's <, & and > must be written as entities for the document to parse.
    EXPECT_NE(text.find("<key>Wet &lt;&amp;&gt; dry</key>"), std::string::npos);
    EXPECT_NE(text.find("<integer>1635083896</integer>"), std::string::npos);

    CFStringRef err = nullptr;
    CFPropertyListRef back = CFPropertyListCreateFromXMLData(nullptr, xml, kCFPropertyListImmutable, &err);
    ASSERT_NE(back, nullptr) << (err ? Utf8(err) : "");
    // CFEqual compares the whole tree, so each nested value, string and data blob must come back
    // equal.
    EXPECT_TRUE(CFEqual(back, d));
    auto bd = static_cast<CFDictionaryRef>(back);
    double g = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(bd, CFSTR("Wet <&> dry"))),
                     kCFNumberFloat64Type, &g);
    // The double must be written with enough digits that parsing it back gives the identical
    // value, not one that is merely close.
    EXPECT_EQ(g, 0.1) << "reals are written so they read back exactly";
    float t = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(bd, CFSTR("third"))), kCFNumberFloat32Type,
                     &t);
    EXPECT_EQ(t, third);
    EXPECT_EQ(CFDataGetLength(static_cast<CFDataRef>(CFDictionaryGetValue(bd, CFSTR("data")))), 299);

    // Releases everything this test created or got from a Create call; CFSTR constants and the
    // boolean constants need no release.
    for (CFTypeRef o :
         {CFTypeRef(back), CFTypeRef(xml), CFTypeRef(d), CFTypeRef(n1), CFTypeRef(n2), CFTypeRef(n3),
          CFTypeRef(n4), CFTypeRef(name), CFTypeRef(blob), CFTypeRef(arr), CFTypeRef(empty)})
        CFRelease(o);
}

TEST(CFPropertyList, ForeignDocumentsAreRead)
{
    // Exercises input a hand-written or foreign document may contain: a byte-order mark, a
    // comment, a DOCTYPE with an internal subset, a hex integer padded with spaces, the smallest
    // 64-bit integer, negative infinity, decimal and hex character references, CDATA, an empty
    // string element, base64 broken by a newline, and a repeated key.
    const char* doc =
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- saved by hand -->\n"
        "<!DOCTYPE plist SYSTEM \"x\" [ <!ENTITY a \"b\"> ]>\n<plist version=\"1.0\"><dict>"
        "<key>hex</key><integer> 0x10 </integer><key>neg</key><integer>-9223372036854775808</integer>"
        "<key>inf</key><real>-infinity</real><key>s</key><string>&#233;&#x41;<![CDATA[<raw>]]></string>"
        "<key>e</key><string/><key>d</key><data>AAEC\nAw==</data><key>dup</key><true/>"
        "<key>dup</key><false/></dict></plist>";
    CFDataRef data = DataOf(doc);
    CFStringRef err = nullptr;
    CFPropertyListRef p =
        CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListMutableContainers, &err);
    ASSERT_NE(p, nullptr) << (err ? Utf8(err) : "");
    auto d = static_cast<CFDictionaryRef>(p);
    int64_t v = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(d, CFSTR("hex"))), kCFNumberSInt64Type,
                     &v);
    // " 0x10 " is read as hex with the surrounding spaces ignored: 16.
    EXPECT_EQ(v, 16);
    CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(d, CFSTR("neg"))), kCFNumberSInt64Type,
                     &v);
    EXPECT_EQ(v, INT64_MIN);
    EXPECT_EQ(Utf8(static_cast<CFStringRef>(CFDictionaryGetValue(d, CFSTR("s")))), "\xc3\xa9"
                                                                                   "A<raw>");
    // "AAEC" decodes to 3 bytes and "Aw==" to 1 more, 4 in all; the newline between them is
    // skipped.
    EXPECT_EQ(CFDataGetLength(static_cast<CFDataRef>(CFDictionaryGetValue(d, CFSTR("d")))), 4);
    EXPECT_EQ(CFDictionaryGetValue(d, CFSTR("dup")), kCFBooleanFalse) << "a repeated key: the last wins";
    // kCFPropertyListMutableContainers made the top dictionary mutable, so the cast and the
    // insertion are allowed.
    CFDictionarySetValue(const_cast<CFMutableDictionaryRef>(d), CFSTR("new"),
                         kCFBooleanTrue); // mutable as asked
    CFRelease(p);
    CFRelease(data);
}

TEST(CFPropertyList, HostileDocumentsGiveAnErrorNotACrash)
{
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<array>";
    // Each row names a broken document that must give a null result and an error; the NUL byte row
    // is built with an explicit length so that the embedded NUL is kept.
    struct Row {
        const char* what;
        std::string doc;
    } rows[] = {
        {"empty", ""},
        {"no value", "<plist></plist>"},
        {"unterminated dict", "<plist><dict><key>a</key><string>x</string>"},
        {"unterminated string", "<plist><string>abc"},
        {"key without value", "<plist><dict><key>a</key></dict></plist>"},
        {"value without key", "<plist><dict><string>a</string></dict></plist>"},
        {"mismatched close", "<plist><array></dict></plist>"},
        {"unknown element", "<plist><foo/></plist>"},
        {"date", "<plist><date>2001-01-01T00:00:00Z</date></plist>"},
        {"integer overflow", "<plist><integer>9223372036854775808</integer></plist>"},
        {"integer garbage", "<plist><integer>12ab</integer></plist>"},
        {"empty integer", "<plist><integer/></plist>"},
        {"real garbage", "<plist><real>1.2.3</real></plist>"},
        {"bad base64", "<plist><data>AA*A</data></plist>"},
        {"bad entity", "<plist><string>&bogus;</string></plist>"},
        {"NUL reference", "<plist><string>&#0;</string></plist>"},
        {"surrogate reference", "<plist><string>&#xD800;</string></plist>"},
        {"huge reference", "<plist><string>&#99999999999;</string></plist>"},
        {"entity without end", "<plist><string>&amp</string></plist>"},
        {"not UTF-8", "<plist><string>\xff</string></plist>"},
        {"nested too deeply", "<plist>" + deep},
        {"trailing text", "<plist><true/></plist>junk"},
        {"two values", "<plist><true/><false/></plist>"},
        {"unterminated comment", "<!-- <plist><true/></plist>"},
        {"unterminated tag", "<plist><dict"},
        {"true with content", "<plist><true>1</true></plist>"},
        {"NUL byte", std::string("<plist><string>a\0b</string></plist>", 33) + "x"},
    };
    // For each row the parse must fail, and the error text must begin with "line " (rfind at
    // position 0 is a starts-with test).
    for (auto& r : rows) {
        CFDataRef data = DataOf(r.doc);
        CFStringRef err = nullptr;
        CFPropertyListRef p = CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, &err);
        EXPECT_EQ(p, nullptr) << r.what;
        if (p) CFRelease(p);
        ASSERT_NE(err, nullptr) << r.what;
        EXPECT_EQ(Utf8(err).rfind("line ", 0), 0u) << r.what << ": " << Utf8(err);
        CFRelease(err);
        CFRelease(data);
    }
    // Every truncation of a good document gives an object or an error, never a crash.
    std::string good =
        "<plist><dict><key>a</key><array><integer>1</integer><data>AAE=</data></array></dict></plist>";
    // Every proper prefix, from the empty string up to one byte short, is incomplete and so must
    // give null; flags 0 and a null error pointer must also be accepted.
    for (size_t n = 0; n < good.size(); ++n) {
        CFDataRef data = DataOf(good.substr(0, n));
        CFPropertyListRef p = CFPropertyListCreateFromXMLData(nullptr, data, 0, nullptr);
        EXPECT_EQ(p, nullptr) << n;
        if (p) CFRelease(p);
        CFRelease(data);
    }
}

TEST(CFPropertyList, OnlyPropertyListsAreWritten)
{
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks);
    int32_t one = 1;
    CFNumberRef key = CFNumberCreate(nullptr, kCFNumberSInt32Type, &one);
    CFDictionarySetValue(d, key, kCFBooleanTrue);
    // A property list dictionary needs string keys, so a number key makes the whole write fail.
    EXPECT_EQ(CFPropertyListCreateXMLData(nullptr, d), nullptr) << "keys must be strings";
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, CFSTR("/tmp"), kCFURLPOSIXPathStyle, true);
    // A URL is not a property list type, so it can not be written.
    EXPECT_EQ(CFPropertyListCreateXMLData(nullptr, url), nullptr);
    // Null callbacks make the array hold itself without a retain, so no retain cycle is formed and
    // the single release below frees it.
    CFMutableArrayRef loop = CFArrayCreateMutable(nullptr, 0, nullptr); // holds itself, unretained
    CFArrayAppendValue(loop, loop);
    EXPECT_EQ(CFPropertyListCreateXMLData(nullptr, loop), nullptr) << "a cycle ends at the depth limit";
    for (CFTypeRef o : {CFTypeRef(d), CFTypeRef(key), CFTypeRef(url), CFTypeRef(loop)})
        CFRelease(o);
}

TEST(CFURLAndBundle, ARegisteredBundleServesItsResources)
{
    // The folder name includes the process id, so runs in parallel processes do not share a
    // folder; it is removed first in case an earlier run left it behind.
    fs::path dir = fs::temp_directory_path() / ("solvane-cf-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "Resources");
    // A one-byte file is enough, since only the lookup of the resource's path is checked.
    std::ofstream(dir / "Resources" / "Brillec Receive.rsrc") << "x";
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("solvane-cf-test")), nullptr);
    SolvaneRegisterBundle("solvane-cf-test", dir.c_str());
    CFBundleRef b = CFBundleGetBundleWithIdentifier(CFSTR("solvane-cf-test"));
    ASSERT_NE(b, nullptr);
    // Repeated lookups give the same bundle object.
    EXPECT_EQ(b, CFBundleGetBundleWithIdentifier(CFSTR("solvane-cf-test")));
    EXPECT_EQ(Utf8(CFBundleGetIdentifier(b)), "solvane-cf-test");
    // The lookup goes into the bundle's Resources folder and joins the name and the extension.
    CFURLRef url = CFBundleCopyResourceURL(b, CFSTR("Brillec Receive"), CFSTR("rsrc"), nullptr);
    ASSERT_NE(url, nullptr);
    FSRef ref;
    ASSERT_TRUE(CFURLGetFSRef(url, &ref));
    EXPECT_EQ(std::string(ref.path), (dir / "Resources" / "Brillec Receive.rsrc").string());
    UInt8 tiny[4];
    // A 4-byte buffer can not hold the full path and its NUL, so the call reports failure.
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(url, true, tiny, sizeof tiny));
    CFRelease(url);
    EXPECT_EQ(CFBundleCopyResourceURL(b, CFSTR("missing"), CFSTR("rsrc"), nullptr), nullptr);
    // A name that climbs out of the bundle folder is refused rather than resolved.
    EXPECT_EQ(CFBundleCopyResourceURL(b, CFSTR("../../etc/passwd"), nullptr, nullptr), nullptr);
    // The map must be a file named after the identifier inside Resources; only "Brillec
    // Receive.rsrc" exists, so opening fails with -1.
    EXPECT_EQ(CFBundleOpenBundleResourceMap(b), -1) << "no solvane-cf-test.rsrc in Resources";
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("../x")), nullptr);
    // The test executable never registered an identifier of its own, unlike the probe module.
    EXPECT_EQ(SolvaneOwnBundleIdentifier(), nullptr) << "a test executable is no deliverable";
    CFShow(b);
    fs::remove_all(dir);
}
