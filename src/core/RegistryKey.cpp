#include "core/RegistryKey.h"

#include "platform/SystemApiTable.h"

#include <stdlib.h>

namespace {

const DWORD NAME_CAPACITY = 260;

// Whether this 32-bit process runs on 64-bit Windows; IsWow64Process is missing on old systems.
int RunsUnderWow64()
{
    BOOL wow64 = FALSE;
    if (!SystemApi().IsWow64Process(GetCurrentProcess(), &wow64))
        return 0;
    return wow64 ? 1 : 0;
}

// A subkey name gathered before the callbacks run.
struct NameNode
{
    wchar_t name[NAME_CAPACITY];
    NameNode* next;
};

}  // namespace

REGSAM RegistryKey::EffectiveView(REGSAM view)
{
    // Asked once; two threads asking at the same time store the same answer.
    static volatile LONG wow64 = -1;
    if (wow64 < 0)
        InterlockedExchange(&wow64, RunsUnderWow64());
    return wow64 ? (view & (KEY_WOW64_64KEY | KEY_WOW64_32KEY)) : 0;
}

int RegistryKey::OpenRead(HKEY root, const wchar_t* path, REGSAM view)
{
    Close();
    return RegOpenKeyExW(root, path, 0, KEY_READ | EffectiveView(view), key.Address()) == ERROR_SUCCESS ? 1 : 0;
}

int RegistryKey::Create(HKEY root, const wchar_t* path, REGSAM view)
{
    Close();
    REGSAM effective = EffectiveView(view);
    LONG status;
    if (effective == 0)
        status = RegCreateKeyW(root, path, key.Address());
    else
        status = RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS | effective, nullptr, key.Address(),
                                 nullptr);
    if (status != ERROR_SUCCESS) {
        key.Reset();
        return 0;
    }
    return 1;
}

int RegistryKey::QueryInt(const wchar_t* name, DWORD* value) const
{
    if (!key || !value)
        return 0;
    DWORD type = 0, read = 0, size = sizeof(read);
    if (RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) != ERROR_SUCCESS)
        return 0;
    if (type != REG_DWORD || size != sizeof(read))
        return 0;
    *value = read;
    return 1;
}

int RegistryKey::QueryString(const wchar_t* name, WString& text) const
{
    if (!key)
        return 0;
    if (text.Capacity() < 2 && !text.Reserve(WString::DEFAULT_CAPACITY))
        return 0;
    DWORD type = 0;
    // One unit is kept back for a terminator that the stored data may lack.
    DWORD size = (text.Capacity() - 1) * sizeof(wchar_t);
    LONG status = RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(text.Text()), &size);
    if (status == ERROR_MORE_DATA) {
        if (!text.Reserve(size / sizeof(wchar_t) + 2))
            return 0;
        size = (text.Capacity() - 1) * sizeof(wchar_t);
        status = RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(text.Text()), &size);
    }
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        text.Reset(text.Capacity());
        return 0;
    }
    text.Text()[(size + 1) / sizeof(wchar_t)] = 0;
    text.UpdateLength();
    return 1;
}

int RegistryKey::SetInt(const wchar_t* name, DWORD value)
{
    if (!key)
        return 0;
    return RegSetValueExW(key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
                   ERROR_SUCCESS
               ? 1
               : 0;
}

int RegistryKey::QueryInt64(const wchar_t* name, ULONGLONG* value) const
{
    if (!key || !value)
        return 0;
    ULONGLONG read = 0;
    DWORD type = 0, size = sizeof(read);
    if (RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) != ERROR_SUCCESS)
        return 0;
    if (type != REG_QWORD || size != sizeof(read))
        return 0;
    *value = read;
    return 1;
}

int RegistryKey::SetInt64(const wchar_t* name, ULONGLONG value)
{
    if (!key)
        return 0;
    return RegSetValueExW(key.Get(), name, 0, REG_QWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
                   ERROR_SUCCESS
               ? 1
               : 0;
}

int RegistryKey::SetString(const wchar_t* name, const wchar_t* text)
{
    if (!key)
        return 0;
    if (!text)
        text = L"";
    DWORD bytes = static_cast<DWORD>(wcslen(text) + 1) * static_cast<DWORD>(sizeof(wchar_t));
    return RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) == ERROR_SUCCESS ? 1
                                                                                                                   : 0;
}

int RegistryKey::Close()
{
    key.Reset();
    return 1;
}

DWORD RegistryKey::ReadIntValue(HKEY root, const wchar_t* path, const wchar_t* name, DWORD defaultValue, REGSAM view)
{
    RegistryKey key;
    DWORD value = 0;
    if (key.OpenRead(root, path, view) && key.QueryInt(name, &value))
        return value;
    return defaultValue;
}

ULONGLONG RegistryKey::ReadInt64Value(HKEY root, const wchar_t* path, const wchar_t* name, ULONGLONG defaultValue)
{
    RegistryKey key;
    ULONGLONG value = 0;
    if (key.OpenRead(root, path) && key.QueryInt64(name, &value))
        return value;
    return defaultValue;
}

int RegistryKey::WriteInt64Value(HKEY root, const wchar_t* path, const wchar_t* name, ULONGLONG value)
{
    RegistryKey key;
    return key.Create(root, path) && key.SetInt64(name, value) ? 1 : 0;
}

int RegistryKey::ReadStringValue(HKEY root, const wchar_t* path, const wchar_t* name, WString& text,
                                 const wchar_t* defaultText, REGSAM view)
{
    RegistryKey key;
    if (key.OpenRead(root, path, view) && key.QueryString(name, text))
        return 1;
    text = defaultText ? defaultText : L"";
    return 0;
}

int RegistryKey::WriteIntValue(HKEY root, const wchar_t* path, const wchar_t* name, DWORD value, REGSAM view)
{
    RegistryKey key;
    return key.Create(root, path, view) && key.SetInt(name, value) ? 1 : 0;
}

int RegistryKey::WriteStringValue(HKEY root, const wchar_t* path, const wchar_t* name, const wchar_t* text, REGSAM view)
{
    RegistryKey key;
    return key.Create(root, path, view) && key.SetString(name, text) ? 1 : 0;
}

int RegistryKey::EnumValues(HKEY root, const wchar_t* path, EnumCallback callback, void* context, BYTE* data,
                            DWORD dataCapacity)
{
    RegistryKey key;
    if (!callback || !key.OpenRead(root, path))
        return 0;
    int result = 1;
    for (DWORD index = 0;; ++index) {
        wchar_t name[NAME_CAPACITY];
        DWORD nameLength = NAME_CAPACITY;
        DWORD type = 0;
        DWORD dataSize = data ? dataCapacity : 0;
        LONG status = RegEnumValueW(key.Handle(), index, name, &nameLength, nullptr, &type, data,
                                    data ? &dataSize : nullptr);
        if (status == ERROR_MORE_DATA)
            continue;
        if (status != ERROR_SUCCESS)
            break;
        result = callback(name, type, dataSize, data, context);
        if (!result)
            break;
    }
    return result;
}

int RegistryKey::EnumSubkeys(HKEY root, const wchar_t* path, EnumCallback callback, void* context)
{
    RegistryKey key;
    if (!callback || !key.OpenRead(root, path))
        return 0;
    NameNode* first = nullptr;
    NameNode** tail = &first;
    for (DWORD index = 0;; ++index) {
        NameNode* node = static_cast<NameNode*>(malloc(sizeof(NameNode)));
        if (!node)
            break;
        DWORD nameLength = NAME_CAPACITY;
        if (RegEnumKeyExW(key.Handle(), index, node->name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            free(node);
            break;
        }
        node->next = nullptr;
        *tail = node;
        tail = &node->next;
    }
    key.Close();
    int result = 1;
    while (first) {
        NameNode* node = first;
        first = node->next;
        if (result)
            result = callback(node->name, 0, 0, nullptr, context);
        free(node);
    }
    return result;
}
