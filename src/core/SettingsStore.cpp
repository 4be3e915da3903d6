#include "core/SettingsStore.h"

#include "core/ProtectedText.h"
#include "core/RegistryKey.h"

int SettingsStore::Open(HKEY newRoot, const wchar_t* newKeyPath)
{
    root = newRoot;
    keyPath = newKeyPath ? newKeyPath : L"";
    return 1;
}

void SettingsStore::Close()
{
    root = nullptr;
    keyPath = L"";
}

int SettingsStore::PathFor(const wchar_t* section, WString& path) const
{
    if (!root)
        return 0;
    if (section && *section)
        return path.Format(L"%s\\%s", static_cast<const wchar_t*>(keyPath), section) ? 1 : 0;
    path = keyPath;
    return 1;
}

DWORD SettingsStore::ReadInt(const wchar_t* name, DWORD defaultValue, const wchar_t* section) const
{
    WString path;
    if (!PathFor(section, path))
        return defaultValue;
    return RegistryKey::ReadIntValue(root, path, name, defaultValue);
}

int SettingsStore::WriteInt(const wchar_t* name, DWORD value, const wchar_t* section) const
{
    WString path;
    return PathFor(section, path) && RegistryKey::WriteIntValue(root, path, name, value) ? 1 : 0;
}

ULONGLONG SettingsStore::ReadInt64(const wchar_t* name, ULONGLONG defaultValue) const
{
    WString path;
    if (!PathFor(nullptr, path))
        return defaultValue;
    return RegistryKey::ReadInt64Value(root, path, name, defaultValue);
}

int SettingsStore::WriteInt64(const wchar_t* name, ULONGLONG value) const
{
    WString path;
    return PathFor(nullptr, path) && RegistryKey::WriteInt64Value(root, path, name, value) ? 1 : 0;
}

int SettingsStore::ReadString(const wchar_t* name, WString& text, const wchar_t* defaultText,
                              const wchar_t* section) const
{
    WString path;
    if (!PathFor(section, path)) {
        text = defaultText ? defaultText : L"";
        return 0;
    }
    return RegistryKey::ReadStringValue(root, path, name, text, defaultText);
}

int SettingsStore::WriteString(const wchar_t* name, const wchar_t* text, const wchar_t* section) const
{
    WString path;
    return PathFor(section, path) && RegistryKey::WriteStringValue(root, path, name, text) ? 1 : 0;
}

int SettingsStore::ReadProtectedString(const wchar_t* name, WString& text, const wchar_t* defaultText,
                                       const wchar_t* section, const TextProtection* protection) const
{
    TextProtection own = ProgramTextProtection();
    WString stored;
    if (ReadString(name, stored, nullptr, section) != 1 || !UnprotectText(stored, protection ? *protection : own, text))
        text = defaultText ? defaultText : L"";
    return 1;
}

int SettingsStore::WriteProtectedString(const wchar_t* name, const wchar_t* text, const wchar_t* section,
                                        const TextProtection* protection) const
{
    TextProtection own = ProgramTextProtection();
    WString stored;
    if (!ProtectText(text, protection ? *protection : own, stored))
        return 0;
    return WriteString(name, stored, section);
}

int SettingsStore::Read(const TextSetting& setting, WString& text) const
{
    if (setting.isProtected)
        return ReadProtectedString(setting.name, text, setting.defaultText);
    return ReadString(setting.name, text, setting.defaultText);
}

int SettingsStore::Write(const TextSetting& setting, const wchar_t* text) const
{
    if (setting.isProtected)
        return WriteProtectedString(setting.name, text);
    return WriteString(setting.name, text);
}
