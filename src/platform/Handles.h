// Thin owners of system handles: each releases its handle in its destructor, so that every
// release is written once. Not copyable; movable where a function hands a handle out.
#pragma once

#include <windows.h>
#include <oleauto.h>
#include <unknwn.h>

// Kernel object handle (event, thread, process, file, mapping). Null and INVALID_HANDLE_VALUE
// both mean "none".
class KernelHandle
{
public:
    KernelHandle() : handle(nullptr) {}
    explicit KernelHandle(HANDLE adopted) : handle(adopted) {}
    KernelHandle(KernelHandle&& other) : handle(other.Release()) {}
    KernelHandle& operator=(KernelHandle&& other)
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    KernelHandle(const KernelHandle&) = delete;
    KernelHandle& operator=(const KernelHandle&) = delete;
    ~KernelHandle() { Reset(); }

    HANDLE Get() const { return handle; }
    bool IsValid() const { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    void Reset(HANDLE adopted = nullptr)
    {
        if (IsValid())
            CloseHandle(handle);
        handle = adopted;
    }
    HANDLE Release()
    {
        HANDLE h = handle;
        handle = nullptr;
        return h;
    }

private:
    HANDLE handle;
};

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
    ComRef& operator=(const ComRef& other)
    {
        if (other.pointer)
            other.pointer->AddRef();
        Reset(other.pointer);
        return *this;
    }
    ComRef(ComRef&& other) : pointer(other.Detach()) {}
    ComRef& operator=(ComRef&& other)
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

// GDI object (brush, pen, font, bitmap, region), deleted with DeleteObject.
template <class T>
class GdiObject
{
public:
    GdiObject() : handle(nullptr) {}
    explicit GdiObject(T adopted) : handle(adopted) {}
    GdiObject(GdiObject&& other) : handle(other.Release()) {}
    GdiObject& operator=(GdiObject&& other)
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    ~GdiObject() { Reset(); }

    T Get() const { return handle; }
    explicit operator bool() const { return handle != nullptr; }
    void Reset(T adopted = nullptr)
    {
        if (handle)
            DeleteObject(handle);
        handle = adopted;
    }
    T Release()
    {
        T h = handle;
        handle = nullptr;
        return h;
    }

private:
    T handle;
};

// Icon or cursor made by the program (not a shared one), destroyed with DestroyIcon.
class IconHandle
{
public:
    IconHandle() : handle(nullptr) {}
    explicit IconHandle(HICON adopted) : handle(adopted) {}
    IconHandle(IconHandle&& other) : handle(other.Release()) {}
    IconHandle& operator=(IconHandle&& other)
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    IconHandle(const IconHandle&) = delete;
    IconHandle& operator=(const IconHandle&) = delete;
    ~IconHandle() { Reset(); }

    HICON Get() const { return handle; }
    explicit operator bool() const { return handle != nullptr; }
    void Reset(HICON adopted = nullptr)
    {
        if (handle)
            DestroyIcon(handle);
        handle = adopted;
    }
    HICON Release()
    {
        HICON h = handle;
        handle = nullptr;
        return h;
    }

private:
    HICON handle;
};

// A window's device context from GetDC (null window: the screen), released with ReleaseDC.
class WindowDC
{
public:
    explicit WindowDC(HWND window) : window(window), dc(GetDC(window)) {}
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    ~WindowDC()
    {
        if (dc)
            ReleaseDC(window, dc);
    }
    HDC Get() const { return dc; }
    explicit operator bool() const { return dc != nullptr; }

private:
    HWND window;
    HDC dc;
};

// A memory device context from CreateCompatibleDC, deleted with DeleteDC.
class MemoryDC
{
public:
    explicit MemoryDC(HDC compatibleWith) : dc(CreateCompatibleDC(compatibleWith)) {}
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    ~MemoryDC()
    {
        if (dc)
            DeleteDC(dc);
    }
    HDC Get() const { return dc; }
    explicit operator bool() const { return dc != nullptr; }

private:
    HDC dc;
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

// Registry key handle, closed with RegCloseKey (the settings store wraps it further).
class RegistryHandle
{
public:
    RegistryHandle() : key(nullptr) {}
    explicit RegistryHandle(HKEY adopted) : key(adopted) {}
    RegistryHandle(const RegistryHandle&) = delete;
    RegistryHandle& operator=(const RegistryHandle&) = delete;
    ~RegistryHandle() { Reset(); }

    HKEY Get() const { return key; }
    HKEY* Address()
    {
        Reset();
        return &key;
    }
    explicit operator bool() const { return key != nullptr; }
    void Reset(HKEY adopted = nullptr)
    {
        if (key)
            RegCloseKey(key);
        key = adopted;
    }

private:
    HKEY key;
};

// An OLE Automation array handed out by a COM method (the caller owns it), destroyed with
// SafeArrayDestroy, which also frees the BSTRs and releases the interfaces it holds.
class SafeArrayOwner
{
public:
    SafeArrayOwner() : array(nullptr) {}
    SafeArrayOwner(const SafeArrayOwner&) = delete;
    SafeArrayOwner& operator=(const SafeArrayOwner&) = delete;
    ~SafeArrayOwner()
    {
        if (array)
            SafeArrayDestroy(array);
    }
    SAFEARRAY** Address() { return &array; }
    SAFEARRAY* Get() const { return array; }

private:
    SAFEARRAY* array;
};
