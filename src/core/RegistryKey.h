// One registry key handle, and one-call reads and writes of single values. Used by the settings
// store and by every part of the program that reads the registry.
#pragma once

#include <windows.h>

#include "platform/Handles.h"
#include "text/WString.h"

class RegistryKey
{
public:
    // Registry views; both are dropped unless the process runs under WOW64.
    static const REGSAM VIEW_64 = KEY_WOW64_64KEY;
    static const REGSAM VIEW_32 = KEY_WOW64_32KEY;

    // Called for each value (name, type, data size, data, context) or subkey (name, 0, 0, null,
    // context); returning 0 ends the walk.
    typedef int (*EnumCallback)(const wchar_t* name, DWORD type, DWORD dataSize, const BYTE* data, void* context);

    RegistryKey() {}
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    int OpenRead(HKEY root, const wchar_t* path, REGSAM view = 0);
    // Creates the key, or opens it when it exists, for reading and writing.
    int Create(HKEY root, const wchar_t* path, REGSAM view = 0);
    // A REG_DWORD value; any other type or size fails.
    int QueryInt(const wchar_t* name, DWORD* value) const;
    // A text value (REG_SZ or REG_EXPAND_SZ, unexpanded) of any length, up to its first NUL.
    int QueryString(const wchar_t* name, WString& text) const;
    int SetInt(const wchar_t* name, DWORD value);
    // A REG_QWORD value; any other type or size fails.
    int QueryInt64(const wchar_t* name, ULONGLONG* value) const;
    int SetInt64(const wchar_t* name, ULONGLONG value);
    int SetString(const wchar_t* name, const wchar_t* text);
    int Close();
    HKEY Handle() const { return key.Get(); }
    int IsOpen() const { return key ? 1 : 0; }

    static DWORD ReadIntValue(HKEY root, const wchar_t* path, const wchar_t* name, DWORD defaultValue, REGSAM view = 0);
    // 1 when read; else the text becomes the default and the result is 0.
    static int ReadStringValue(HKEY root, const wchar_t* path, const wchar_t* name, WString& text,
                               const wchar_t* defaultText, REGSAM view = 0);
    static int WriteIntValue(HKEY root, const wchar_t* path, const wchar_t* name, DWORD value, REGSAM view = 0);
    static ULONGLONG ReadInt64Value(HKEY root, const wchar_t* path, const wchar_t* name, ULONGLONG defaultValue);
    static int WriteInt64Value(HKEY root, const wchar_t* path, const wchar_t* name, ULONGLONG value);
    static int WriteStringValue(HKEY root, const wchar_t* path, const wchar_t* name, const wchar_t* text,
                                REGSAM view = 0);

    // Walks the values of a key, passing each one's data in the caller's buffer (a value larger
    // than the buffer is skipped). The last callback result, 1 when there was no value, 0 when
    // the key does not open.
    static int EnumValues(HKEY root, const wchar_t* path, EnumCallback callback, void* context, BYTE* data = nullptr,
                          DWORD dataCapacity = 0);
    // Collects the subkey names first, then calls back for each in enumeration order. The last
    // callback result, 1 when there are no subkeys, 0 when the key does not open.
    static int EnumSubkeys(HKEY root, const wchar_t* path, EnumCallback callback, void* context);

    // The view flags that apply in this process.
    static REGSAM EffectiveView(REGSAM view);

private:
    RegistryHandle key;
};
