#include "support/TestRegistry.h"

namespace testsupport {

TestUserKey::TestUserKey(const wchar_t* name)
    : path(L"Software\\VeromarkTests\\" + std::wstring(name) + std::to_wstring(GetCurrentProcessId()))
{
    Delete();
}

TestUserKey::~TestUserKey()
{
    if (standing)
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    standing = false;
    if (root)
        RegCloseKey(root);
    root = nullptr;
    Delete();
}

bool TestUserKey::Exists() const
{
    if (root)
        return true;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

HKEY TestUserKey::Root()
{
    if (!root)
        RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root, nullptr);
    return root;
}

bool TestUserKey::Put(const wchar_t* name, DWORD type, const void* data, DWORD size, const wchar_t* subkey)
{
    HKEY key = nullptr;
    LONG made = root ? RegCreateKeyExW(root, subkey ? subkey : L"", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                       nullptr)
                     : RegCreateKeyExW(HKEY_CURRENT_USER, subkey ? Sub(subkey).c_str() : path.c_str(), 0, nullptr, 0,
                                       KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (made != ERROR_SUCCESS)
        return false;
    LONG written = RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    return written == ERROR_SUCCESS;
}

bool TestUserKey::PutText(const wchar_t* name, const std::wstring& text, const wchar_t* subkey)
{
    return Put(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)), subkey);
}

bool TestUserKey::PutDword(const wchar_t* name, DWORD value, const wchar_t* subkey)
{
    return Put(name, REG_DWORD, &value, sizeof(value), subkey);
}

bool TestUserKey::PutBinary(const wchar_t* name, const std::vector<BYTE>& data, const wchar_t* subkey)
{
    return Put(name, REG_BINARY, data.data(), static_cast<DWORD>(data.size()), subkey);
}

std::wstring TestUserKey::GetText(const wchar_t* name, const wchar_t* subkey) const
{
    wchar_t buffer[4096] = {};
    DWORD size = sizeof(buffer) - sizeof(wchar_t);
    LONG read = root ? RegGetValueW(root, subkey, name, RRF_RT_REG_SZ, nullptr, buffer, &size)
                     : RegGetValueW(HKEY_CURRENT_USER, subkey ? Sub(subkey).c_str() : path.c_str(), name, RRF_RT_REG_SZ,
                                    nullptr, buffer, &size);
    return read == ERROR_SUCCESS ? std::wstring(buffer) : std::wstring(L"<missing>");
}

DWORD TestUserKey::GetDword(const wchar_t* name, DWORD missing, const wchar_t* subkey) const
{
    DWORD value = missing, size = sizeof(value);
    LONG read = root ? RegGetValueW(root, subkey, name, RRF_RT_REG_DWORD, nullptr, &value, &size)
                     : RegGetValueW(HKEY_CURRENT_USER, subkey ? Sub(subkey).c_str() : path.c_str(), name,
                                    RRF_RT_REG_DWORD, nullptr, &value, &size);
    return read == ERROR_SUCCESS ? value : missing;
}

void TestUserKey::Delete()
{
    if (standing) {
        // HKEY_CURRENT_USER is the key itself now: empty it and keep it.
        RegDeleteTreeW(root, nullptr);
        return;
    }
    if (root) {
        RegCloseKey(root);
        root = nullptr;
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
}

bool TestUserKey::StandForTheUser()
{
    standing = Root() && RegOverridePredefKey(HKEY_CURRENT_USER, root) == ERROR_SUCCESS;
    return standing;
}

ChangedValue::ChangedValue(HKEY parent, const wchar_t* keyPath, const wchar_t* valueName) : name(valueName)
{
    if (RegCreateKeyExW(parent, keyPath, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        key = nullptr;
        return;
    }
    DWORD size = 0;
    had = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    if (had) {
        previous.resize(size);
        had = RegQueryValueExW(key, name.c_str(), nullptr, &type, previous.data(), &size) == ERROR_SUCCESS;
        previous.resize(size);
    }
}

bool ChangedValue::Set(DWORD valueType, const void* data, DWORD size)
{
    return key &&
           RegSetValueExW(key, name.c_str(), 0, valueType, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

void ChangedValue::Restore()
{
    if (!key)
        return;
    if (had)
        RegSetValueExW(key, name.c_str(), 0, type, previous.data(), static_cast<DWORD>(previous.size()));
    else
        RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
    key = nullptr;
}

}  // namespace testsupport
