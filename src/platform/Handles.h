// Owners of system handles. One template, Owner<Traits>, holds a handle and releases it when it
// goes; the traits of a handle kind say what "none" is and how the handle is closed, so that
// every release is written once. Owners are move-only: a function may hand one out, nobody
// copies one. COM references keep their own counted owner, ComRef.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <ocidl.h>
#include <oleauto.h>
#include <unknwn.h>

// The base of traits whose "none" is the null value.
template <class H>
struct NullIsNone
{
    typedef H Handle;
    static H None() { return nullptr; }
    static bool Holds(H handle) { return handle != nullptr; }
};

// Holds one handle of the kind `Traits` describes. A traits type gives `Handle`, `None()`,
// `Holds(handle)` and `Close(handle)`; it may carry what the close needs besides the handle (the
// window of a window DC, the cookie of an advice), which moves along with the handle.
template <class Traits>
class Owner : private Traits
{
public:
    typedef typename Traits::Handle Handle;

    Owner() : Traits(), handle(Traits::None()) {}
    explicit Owner(Handle adopted) : Traits(), handle(adopted) {}
    Owner(Handle adopted, const Traits& with) : Traits(with), handle(adopted) {}
    Owner(Owner&& other) noexcept : Traits(other.With()), handle(other.Release()) {}
    Owner& operator=(Owner&& other) noexcept
    {
        if (this != &other) {
            Traits with = other.With();
            Reset(other.Release(), with);
        }
        return *this;
    }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    ~Owner() { Reset(); }

    Handle Get() const { return handle; }
    Handle operator->() const { return handle; }
    bool IsValid() const { return Traits::Holds(handle); }
    explicit operator bool() const { return IsValid(); }
    // What the close needs besides the handle.
    const Traits& With() const { return *this; }

    // Closes what is held (unless it is `adopted` itself) and keeps `adopted`.
    void Reset(Handle adopted = Traits::None()) { Reset(adopted, With()); }
    void Reset(Handle adopted, const Traits& with)
    {
        Handle old = handle;
        Traits oldWith = With();
        handle = adopted;
        static_cast<Traits&>(*this) = with;
        if (Traits::Holds(old) && old != adopted)
            oldWith.Close(old);
    }
    // Gives the handle up without closing it; the owner is empty afterwards.
    Handle Release()
    {
        Handle h = handle;
        handle = Traits::None();
        return h;
    }
    // For out-parameters: closes what is held and returns the slot.
    Handle* Address()
    {
        Reset();
        return &handle;
    }

private:
    Handle handle;
};

// Kernel object (event, thread, process, file, mapping, mutex), closed with CloseHandle. Null and
// INVALID_HANDLE_VALUE both mean "none".
struct KernelHandleTraits : NullIsNone<HANDLE>
{
    static bool Holds(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE handle) { CloseHandle(handle); }
};
typedef Owner<KernelHandleTraits> KernelHandle;

// A view of a file mapping, unmapped with UnmapViewOfFile.
struct MappedViewTraits : NullIsNone<void*>
{
    static void Close(void* view) { UnmapViewOfFile(view); }
};
typedef Owner<MappedViewTraits> MappedView;

// Memory the system allocated for the caller with LocalAlloc, freed with LocalFree.
struct LocalMemoryTraits : NullIsNone<void*>
{
    static void Close(void* memory) { LocalFree(memory); }
};
typedef Owner<LocalMemoryTraits> LocalMemory;

// GDI object (brush, pen, font, bitmap, region), deleted with DeleteObject.
template <class T>
struct GdiObjectTraits : NullIsNone<T>
{
    static void Close(T object) { DeleteObject(object); }
};
template <class T>
using GdiObject = Owner<GdiObjectTraits<T>>;

// Icon or cursor made by the program (not a shared one), destroyed with DestroyIcon.
struct IconTraits : NullIsNone<HICON>
{
    static void Close(HICON icon) { DestroyIcon(icon); }
};
typedef Owner<IconTraits> IconHandle;

// Image list made by the program (not the shell's shared one), destroyed with ImageList_Destroy.
struct ImageListTraits : NullIsNone<HIMAGELIST>
{
    static void Close(HIMAGELIST list) { ImageList_Destroy(list); }
};
typedef Owner<ImageListTraits> ImageListHandle;

// Registry key, closed with RegCloseKey (the settings store wraps it further).
struct RegistryKeyTraits : NullIsNone<HKEY>
{
    static void Close(HKEY key) { RegCloseKey(key); }
};
typedef Owner<RegistryKeyTraits> RegistryHandle;

// A memory device context (CreateCompatibleDC), deleted with DeleteDC.
struct MemoryDcTraits : NullIsNone<HDC>
{
    static void Close(HDC dc) { DeleteDC(dc); }
};
typedef Owner<MemoryDcTraits> MemoryDcOwner;

// A window's device context (GetDC), released to its window with ReleaseDC.
struct WindowDcTraits : NullIsNone<HDC>
{
    WindowDcTraits() : window(nullptr) {}
    explicit WindowDcTraits(HWND of) : window(of) {}
    void Close(HDC dc) const { ReleaseDC(window, dc); }
    HWND window;
};
typedef Owner<WindowDcTraits> WindowDcOwner;

// The device context of a window (null window: the screen) for a scope.
class WindowDC : public WindowDcOwner
{
public:
    explicit WindowDC(HWND window) : WindowDcOwner(GetDC(window), ::WindowDcTraits(window)) {}
};

// A memory device context compatible with `compatibleWith` for a scope.
class MemoryDC : public MemoryDcOwner
{
public:
    explicit MemoryDC(HDC compatibleWith) : MemoryDcOwner(CreateCompatibleDC(compatibleWith)) {}
};

// An OLE Automation array handed out by a COM method (the caller owns it), destroyed with
// SafeArrayDestroy, which also frees the BSTRs and releases the interfaces it holds.
struct SafeArrayTraits : NullIsNone<SAFEARRAY*>
{
    static void Close(SAFEARRAY* array) { SafeArrayDestroy(array); }
};
typedef Owner<SafeArrayTraits> SafeArrayOwner;

// An advised sink: the connection point (one reference, owned) with the cookie it gave.
// Closing unadvises the cookie and releases the point.
struct AdviceTraits : NullIsNone<IConnectionPoint*>
{
    AdviceTraits() : cookie(0) {}
    explicit AdviceTraits(DWORD given) : cookie(given) {}
    void Close(IConnectionPoint* point) const
    {
        point->Unadvise(cookie);
        point->Release();
    }
    DWORD cookie;
};
typedef Owner<AdviceTraits> Advice;

// Advises `sink` at `point`; on success `advice` holds a reference of the point and the cookie
// (what it held before is unadvised first). On failure `advice` is left as it was.
inline HRESULT AdviseSink(IConnectionPoint* point, IUnknown* sink, Advice& advice)
{
    DWORD cookie = 0;
    HRESULT result = point->Advise(sink, &cookie);
    if (FAILED(result))
        return result;
    point->AddRef();
    advice.Reset(point, AdviceTraits(cookie));
    return result;
}

// A C++ object made with new, deleted with delete.
template <class T>
struct ObjectTraits : NullIsNone<T*>
{
    static void Close(T* object) { delete object; }
};
template <class T>
using OwnedObject = Owner<ObjectTraits<T>>;

// A COM interface reference, released when the owner goes.
template <class T>
class ComRef
{
public:
    ComRef() : pointer(nullptr) {}
    explicit ComRef(T* adopted) : pointer(adopted) {}
    ComRef(const ComRef& other) : pointer(other.pointer)
    {
        if (pointer)
            pointer->AddRef();
    }
    // The new reference is taken before the old one goes, which keeps a self-assignment whole.
    ComRef& operator=(const ComRef& other)  // NOLINT(bugprone-unhandled-self-assignment)
    {
        if (other.pointer)
            other.pointer->AddRef();
        Reset(other.pointer);
        return *this;
    }
    ComRef(ComRef&& other) noexcept : pointer(other.Detach()) {}
    ComRef& operator=(ComRef&& other) noexcept
    {
        if (this != &other)
            Reset(other.Detach());
        return *this;
    }
    ~ComRef() { Reset(); }

    T* Get() const { return pointer; }
    T* operator->() const { return pointer; }
    explicit operator bool() const { return pointer != nullptr; }
    // For out-parameters: releases what is held and returns the slot.
    T** Address()
    {
        Reset();
        return &pointer;
    }
    void** VoidAddress() { return reinterpret_cast<void**>(Address()); }
    void Reset(T* adopted = nullptr)
    {
        T* old = pointer;
        pointer = adopted;
        if (old)
            old->Release();
    }
    T* Detach()
    {
        T* p = pointer;
        pointer = nullptr;
        return p;
    }
    template <class U>
    HRESULT QueryTo(REFIID iid, ComRef<U>& out) const
    {
        if (!pointer)
            return E_POINTER;
        return pointer->QueryInterface(iid, out.VoidAddress());
    }

private:
    T* pointer;
};

// Selects an object into a DC for a scope and puts the previous one back.
class SelectedObject
{
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc(dc), previous(object ? SelectObject(dc, object) : nullptr) {}
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;
    ~SelectedObject()
    {
        if (previous)
            SelectObject(dc, previous);
    }

private:
    HDC dc;
    HGDIOBJ previous;
};
