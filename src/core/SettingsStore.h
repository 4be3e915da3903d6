// The program's named settings under one registry key: unsigned 32-bit integers and texts, read
// with a default. Each operation opens the key, does its one step and closes it again, so the
// user-interface thread and the worker never share a handle.
#pragma once

#include <windows.h>

#include "core/SettingNames.h"
#include "text/WString.h"

struct TextProtection;

class SettingsStore
{
public:
    SettingsStore() : root(nullptr) {}
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Remembers where the values live; no key is opened or created here. Always 1.
    int Open(HKEY root, const wchar_t* keyPath);
    // The program's own key, HKEY_CURRENT_USER\Software\VeromarkNetwork\Corvina.
    int OpenApplicationKey() { return Open(SETTINGS_ROOT, SETTINGS_KEY_PATH); }
    void Close();
    int IsOpen() const { return root != nullptr ? 1 : 0; }

    // The stored value, or the default when the key or the value is missing or not a REG_DWORD.
    DWORD ReadInt(const wchar_t* name, DWORD defaultValue, const wchar_t* section = nullptr) const;
    int WriteInt(const wchar_t* name, DWORD value, const wchar_t* section = nullptr) const;
    // A 64-bit count (REG_QWORD), or the default when it is missing or of another type.
    ULONGLONG ReadInt64(const wchar_t* name, ULONGLONG defaultValue) const;
    int WriteInt64(const wchar_t* name, ULONGLONG value) const;
    // 1 when read; 0 when the default was put into `text`.
    int ReadString(const wchar_t* name, WString& text, const wchar_t* defaultText,
                   const wchar_t* section = nullptr) const;
    int WriteString(const wchar_t* name, const wchar_t* text, const wchar_t* section = nullptr) const;

    // Texts kept protected (the profile password), with the program's own protection unless
    // another is given. Reads always give 1, with the default when the value is missing, in no
    // protected form or does not open; writes give 0 and leave the old value when the protected
    // form cannot be made. A value of the older form is read, and written again in the current one.
    int ReadProtectedString(const wchar_t* name, WString& text, const wchar_t* defaultText,
                            const wchar_t* section = nullptr, const TextProtection* protection = nullptr) const;
    int WriteProtectedString(const wchar_t* name, const wchar_t* text, const wchar_t* section = nullptr,
                             const TextProtection* protection = nullptr) const;

    // The named settings of the program with their own defaults: one call per value.
    DWORD Read(const IntSetting& setting) const { return ReadInt(setting.name, setting.defaultValue); }
    int Write(const IntSetting& setting, DWORD value) const { return WriteInt(setting.name, value); }
    ULONGLONG Read(const Int64Setting& setting) const { return ReadInt64(setting.name, setting.defaultValue); }
    int Write(const Int64Setting& setting, ULONGLONG value) const { return WriteInt64(setting.name, value); }
    int Read(const TextSetting& setting, WString& text) const;
    int Write(const TextSetting& setting, const wchar_t* text) const;

    HKEY Root() const { return root; }
    const WString& KeyPath() const { return keyPath; }

private:
    // The key of a value: the key path, or "<key path>\<section>".
    int PathFor(const wchar_t* section, WString& path) const;

    HKEY root;
    WString keyPath;
};
