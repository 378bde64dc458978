/*
 * Recycles frames through lock-free lists: Get takes a parked object or makes a new one, and the
 * object's last release brings it back through OnObjectReleased and Put. Alongside the list the
 * base keeps counts of objects in use and free, plus the lowest free count since the last trim,
 * which tells Trim how many objects went unused. The list and the counts are changed in separate
 * steps, so a count can briefly trail the list.
 */
#include "client/media/FrameList.h"

#include <memory>
#include <new>

// CFramePoolBase ------------------------------------------------------------

CFramePoolBase::CFramePoolBase()
{
    InitializeSListHead(&m_free);
}

void CFramePoolBase::LowerLowestFree(LONG value)
{
    LONG lowest = m_nLowestFree.load();
    // A failed exchange reloads lowest, so the loop ends as soon as another thread has stored a
    // value as low.
    while (value < lowest && !m_nLowestFree.compare_exchange_weak(lowest, value)) {
    }
}

void* CFramePoolBase::TakeFree()
{
    SLIST_ENTRY* entry = InterlockedPopEntrySList(&m_free);
    if (!entry)
        return nullptr;
    ++m_nInUse;
    LowerLowestFree(--m_nFree);
    return reinterpret_cast<CFrameLink*>(entry)->pSelf;
}

void CFramePoolBase::PutLink(CFrameLink& link)
{
    // Once pushed, the object may be taken by another thread at once, so nothing in it is touched
    // after this.
    InterlockedPushEntrySList(&m_free, &link.entry);
    --m_nInUse;
    ++m_nFree;
}

template <class Destroy>
LONG CFramePoolBase::TrimFree(LONG n, Destroy destroy)
{
    LONG destroyed = 0;
    for (; destroyed < n; ++destroyed) {
        SLIST_ENTRY* entry = InterlockedPopEntrySList(&m_free);
        if (!entry)
            break;
        --m_nFree;
        destroy(reinterpret_cast<CFrameLink*>(entry)->pSelf);
    }
    m_nLowestFree = m_nFree.load();
    return destroyed;
}

template <class Destroy>
void CFramePoolBase::DestroyFree(Destroy destroy)
{
    SLIST_ENTRY* entry = InterlockedFlushSList(&m_free);
    while (entry) {
        // The link is part of the object, so next must be read before destroy frees it.
        SLIST_ENTRY* next = entry->Next;
        destroy(reinterpret_cast<CFrameLink*>(entry)->pSelf);
        entry = next;
    }
    m_nFree = 0;
    m_nLowestFree = 0;
}

// CFrameList ----------------------------------------------------------------

namespace {

void DestroyFrame(void* self)
{
    delete static_cast<CFrame*>(self);
}

void DestroyFrameRef(void* self)
{
    delete static_cast<CFrameRef*>(self);
}

} // namespace

CFrameList::~CFrameList()
{
    DestroyFree(DestroyFrame);
}

IFrame* CFrameList::Get(DWORD size, bool overwrite)
{
    if (size > m_nCapacity)
        return nullptr;
    CFrame* frame = static_cast<CFrame*>(TakeFree());
    if (!frame) {
        // Made with the full class capacity rather than size, so that it can serve later requests
        // of the class.
        std::unique_ptr<CFrame> made(new (std::nothrow) CFrame(this, m_nCapacity));
        if (!made || !made->IsValid())
            return nullptr;
        frame = made.release();
        CountNew();
    }
    if (overwrite)
        frame->ResetForOverwrite(size);
    else
        frame->Reset(size);
    frame->AddRef();
    return frame;
}

void CFrameList::Put(CFrame* frame)
{
    if (frame)
        PutLink(frame->m_link);
}

LONG CFrameList::Trim()
{
    // If the free count dipped from 10 to 6 since the last trim, 6 frames stayed idle throughout
    // and 3 of them are destroyed.
    return TrimFree(GetLowestFreeCount() / 2, DestroyFrame);
}

void CFrameList::OnObjectReleased(CComBase* object)
{
    Put(static_cast<CFrame*>(object));
}

// CFrameListRef -------------------------------------------------------------

CFrameListRef::~CFrameListRef()
{
    DestroyFree(DestroyFrameRef);
}

IFrame* CFrameListRef::Get(IFrame* source)
{
    if (!source)
        return nullptr;
    CFrameRef* frame = static_cast<CFrameRef*>(TakeFree());
    if (!frame) {
        frame = new (std::nothrow) CFrameRef(this);
        if (!frame)
            return nullptr;
        CountNew();
    }
    frame->Attach(source);
    frame->AddRef();
    return frame;
}

void CFrameListRef::Put(CFrameRef* frame)
{
    if (frame)
        PutLink(frame->m_link);
}

LONG CFrameListRef::Trim()
{
    // Unlike the sized pools, this one gives up the whole idle count, not half.
    return TrimFree(GetLowestFreeCount(), DestroyFrameRef);
}

void CFrameListRef::OnObjectReleased(CComBase* object)
{
    auto* frame = static_cast<CFrameRef*>(object);
    // The frame shown is let go first, so that a parked reference frame
    // never keeps a picture alive.
    frame->Detach();
    Put(frame);
}
