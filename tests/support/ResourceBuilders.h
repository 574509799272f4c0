// Builders for the resources tests put into a resource file they make themselves: 'DLOG' and 'DITL'
// data as the layout reader takes them (16-bit fields in the machine's order, as a resource handle
// holds them once read), adding a resource to the current resource file, and painting a picture file.
//
//     Add(FourCC("DLOG"), 128, Dlog(Rect{40, 60, 240, 360}, 128));
//     Add(FourCC("DITL"), 128, Ditl({{{20, 20, 40, 220}, 8, "KCTestSlider,10,0"}}));
//     PaintPicture(dir + "/128.png", Rect{0, 0, 200, 300}, PaintBackground);
#pragma once

#include "platform/toolbox/Memory.h"
#include "platform/toolbox/ui/PortPNG.h"
#include "platform/toolbox/ui/QuickDraw.h"
#include "platform/toolbox/Resources.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace solvane_test
{

inline void Put16(std::vector<uint8_t>& d, int16_t v)
{
    const size_t at = d.size();
    d.resize(at + 2);
    std::memcpy(&d[at], &v, 2);
}

// A 'DLOG': bounds, window definition 0, visibility, no close box, refCon 0, the 'DITL' ID, the title.
inline std::vector<uint8_t> Dlog(Rect bounds, int16_t itemsID, bool visible = true,
                                 const std::string& title = "")
{
    std::vector<uint8_t> d;
    for (int16_t v : {bounds.top, bounds.left, bounds.bottom, bounds.right, int16_t(0)})
        Put16(d, v);
    d.push_back(visible ? 1 : 0);
    d.push_back(0);
    d.push_back(0); // no close box
    d.push_back(0);
    d.resize(d.size() + 4); // refCon
    Put16(d, itemsID);
    d.push_back(uint8_t(title.size()));
    d.insert(d.end(), title.begin(), title.end());
    if (d.size() & 1) d.push_back(0);
    return d;
}

// One 'DITL' item: its box, its type (4 button, 8 static text, 64 picture, ...) and its text (for a
// picture item the picture ID's two bytes, PictureID).
struct ItemSpec {
    Rect box;
    uint8_t type;
    std::string text;
};

inline std::vector<uint8_t> Ditl(const std::vector<ItemSpec>& items)
{
    std::vector<uint8_t> d;
    Put16(d, int16_t(items.size() - 1));
    for (const ItemSpec& it : items) {
        d.resize(d.size() + 4);
        for (int16_t v : {it.box.top, it.box.left, it.box.bottom, it.box.right})
            Put16(d, v);
        d.push_back(it.type);
        d.push_back(uint8_t(it.text.size()));
        d.insert(d.end(), it.text.begin(), it.text.end());
        if (d.size() & 1) d.push_back(0);
    }
    return d;
}

inline std::string PictureID(int16_t id)
{
    return std::string(reinterpret_cast<const char*>(&id), 2);
}

// Adds the data as a resource of the current resource file.
inline void Add(ResType type, ResID id, const std::vector<uint8_t>& data)
{
    Handle h = nullptr;
    PtrToHand(data.data(), &h, Size(data.size()));
    AddResource(h, type, id, nullptr);
}

// Paints a picture of the given bounds with paint (called with the port current) into a PNG file.
inline void PaintPicture(const std::string& path, Rect bounds, void (*paint)(const Rect&))
{
    GWorldPtr world = nullptr;
    if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr) return;
    GrafPtr saved = QDCurrentPort();
    SetPort(world);
    paint(bounds);
    SetPort(saved);
    WritePortPNG(world, path.c_str());
    DisposeGWorld(world);
}

} // namespace solvane_test
