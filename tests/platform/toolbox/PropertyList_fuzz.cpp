// libFuzzer target: any bytes as an XML property list; what reads is written and read again.
#include "platform/toolbox/CoreFoundation.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFDataRef xml = CFDataCreate(nullptr, data, CFIndex(size));
    CFStringRef error = nullptr;
    CFPropertyListRef plist = CFPropertyListCreateFromXMLData(nullptr, xml, kCFPropertyListImmutable, &error);
    if (plist) {
        if (error) __builtin_trap();
        CFDataRef again = CFPropertyListCreateXMLData(nullptr, plist);
        if (!again) __builtin_trap(); // what was read is a property list
        CFPropertyListRef back =
            CFPropertyListCreateFromXMLData(nullptr, again, kCFPropertyListImmutable, nullptr);
        if (!back) __builtin_trap();
        CFRelease(back);
        CFRelease(again);
        CFRelease(plist);
    } else if (!error) {
        __builtin_trap(); // a refusal always says why
    } else {
        CFRelease(error);
    }
    CFRelease(xml);
    return 0;
}
