// Registry settings for tests: a key of the test's own under HKEY_CURRENT_USER (which may stand
// for the user's whole HKEY_CURRENT_USER in this process), and a value changed for a while and
// put back as it was.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

// HKEY_CURRENT_USER\Software\VeromarkTests\<name><process id>: removed at the start and at the
// end; made by the first write (reads never make it).
class TestUserKey
{
public:
    explicit TestUserKey(const wchar_t* name);
    ~TestUserKey();
    TestUserKey(const TestUserKey&) = delete;
    TestUserKey& operator=(const TestUserKey&) = delete;

    // The key's path below HKEY_CURRENT_USER, and that of a subkey.
    const wchar_t* Path() const { return path.c_str(); }
    std::wstring Sub(const wchar_t* name) const { return path + L"\\" + name; }
    bool Exists() const;
    // The key, made when it is not there yet.
    HKEY Root();

    // Writes a value, making the key (and `subkey` below it, when given).
    bool Put(const wchar_t* name, DWORD type, const void* data, DWORD size, const wchar_t* subkey = nullptr);
    bool PutText(const wchar_t* name, const std::wstring& text, const wchar_t* subkey = nullptr);
    bool PutDword(const wchar_t* name, DWORD value, const wchar_t* subkey = nullptr);
    bool PutBinary(const wchar_t* name, const std::vector<BYTE>& data, const wchar_t* subkey = nullptr);
    // A stored text, or "<missing>" when there is none.
    std::wstring GetText(const wchar_t* name, const wchar_t* subkey = nullptr) const;
    // A stored number, or `missing` when there is none.
    DWORD GetDword(const wchar_t* name, DWORD missing = 0xBAD, const wchar_t* subkey = nullptr) const;
    // Removes everything the key holds (the key itself too while it does not stand for the user).
    void Delete();

    // This process reads and writes the key as its HKEY_CURRENT_USER from now on, until the
    // object goes; true when it does.
    bool StandForTheUser();

private:
    std::wstring path;
    HKEY root = nullptr;
    bool standing = false;
};

// A private key that stands for HKEY_CURRENT_USER of this process for the object's lifetime, so
// that the real window code reads and writes its settings there and other tests are not disturbed.
class RedirectedUserKey : public TestUserKey
{
public:
    explicit RedirectedUserKey(const wchar_t* name = L"MainWindow") : TestUserKey(name)
    {
        overridden = StandForTheUser();
    }
    // The program's own settings (Software\VeromarkNetwork\Corvina) under the key.
    void SetDword(const wchar_t* name, DWORD value) { ASSERT_TRUE(PutDword(name, value, SETTINGS)); }
    DWORD GetDword(const wchar_t* name, DWORD missing = 0xBAD) const
    {
        return TestUserKey::GetDword(name, missing, SETTINGS);
    }

    bool overridden = false;

private:
    static constexpr const wchar_t* SETTINGS = L"Software\\VeromarkNetwork\\Corvina";
};

// One value of the registry set for a while: what was there (or that nothing was) comes back when
// the object goes, or at Restore.
class ChangedValue
{
public:
    ChangedValue(HKEY parent, const wchar_t* keyPath, const wchar_t* name);
    ~ChangedValue() { Restore(); }
    ChangedValue(const ChangedValue&) = delete;
    ChangedValue& operator=(const ChangedValue&) = delete;

    bool Set(DWORD type, const void* data, DWORD size);
    bool SetDword(DWORD value) { return Set(REG_DWORD, &value, sizeof(value)); }
    bool SetText(const std::wstring& text)
    {
        return Set(REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    // Takes the value out (true when it is not there afterwards).
    bool Delete()
    {
        LONG result = key ? RegDeleteValueW(key, name.c_str()) : ERROR_INVALID_HANDLE;
        return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
    }
    void Restore();

private:
    HKEY key = nullptr;
    std::wstring name;
    bool had = false;
    DWORD type = 0;
    std::vector<BYTE> previous;
};

}  // namespace testsupport
