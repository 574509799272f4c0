#include "framework/core/KorrinEditorLink.h"

#include <atomic>
#include <mutex>

namespace
{
// The link and the holder count change under one lock: descriptions are made on the host's threads,
// and installing a link may move the pictures from one link to another. The host reads the link
// without the lock.
std::mutex gLock;
std::atomic<KorrinEditorLink*> gLink{nullptr};
int32_t gHolders = 0;
} // namespace

void SetKorrinEditorLink(KorrinEditorLink* link)
{
    std::lock_guard<std::mutex> lock(gLock);
    KorrinEditorLink* old = gLink.load(std::memory_order_relaxed);
    if (link == old) return;
    if (gHolders > 0 && old) old->DisposeKnobPictures();
    gLink.store(link, std::memory_order_release);
    if (gHolders > 0 && link)
        link->LoadKnobPictures(KnobPictureHolder::kKnobPictID, KnobPictureHolder::kMaskPictID);
}

KorrinEditorLink* GetKorrinEditorLink()
{
    return gLink.load(std::memory_order_acquire);
}

KnobPictureHolder::KnobPictureHolder()
{
    std::lock_guard<std::mutex> lock(gLock);
    KorrinEditorLink* link = gLink.load(std::memory_order_relaxed);
    if (gHolders++ == 0 && link) link->LoadKnobPictures(kKnobPictID, kMaskPictID);
}

KnobPictureHolder::~KnobPictureHolder()
{
    std::lock_guard<std::mutex> lock(gLock);
    KorrinEditorLink* link = gLink.load(std::memory_order_relaxed);
    if (--gHolders == 0 && link) link->DisposeKnobPictures();
}

int32_t KnobPictureHolder::GetHolderCount()
{
    std::lock_guard<std::mutex> lock(gLock);
    return gHolders;
}
