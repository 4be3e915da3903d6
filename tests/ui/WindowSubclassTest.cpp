// Subclassing real static controls: property names, chaining of two classes on one window, and
// removal in either order.
#include "ui/WindowSubclass.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "UiTestWindows.h"

namespace {

const UINT PROBE = WM_APP + 7;

struct Recorder
{
    const char* name;
    std::vector<std::string>* log;
    bool handle;
};

int Record(HWND, UINT message, WPARAM wParam, LPARAM, LRESULT* result, void* data)
{
    Recorder* recorder = static_cast<Recorder*>(data);
    if (message != PROBE)
        return 0;
    recorder->log->push_back(recorder->name);
    if (recorder->handle) {
        *result = static_cast<LRESULT>(wParam) + 1;
        return 1;
    }
    return 0;
}

WNDPROC ProcedureOf(HWND window) { return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)); }

std::wstring PropertyName(DWORD tag)
{
    wchar_t name[40];
    WindowSubclass::PropertyName(tag, name);
    return name;
}

TEST(WindowSubclass, PropertyNamesCarryTheTagInHex)
{
    const struct
    {
        DWORD tag;
        const wchar_t* name;
    } cases[] = {
        {SUBCLASS_TAG_USAGE_GAUGE, L"_C_SubClassing_Property_7573636F"},
        {SUBCLASS_TAG_TRAY_ICON, L"_C_SubClassing_Property_7368656C"},
        {SUBCLASS_TAG_LINK_LABEL, L"_C_SubClassing_Property_6C696E6B"},
        {SUBCLASS_TAG_SEPARATOR, L"_C_SubClassing_Property_64697669"},
        {SUBCLASS_TAG_SYSLINK, L"_C_SubClassing_Property_7379736C"},
        {SUBCLASS_TAG_FITTED_TEXT, L"_C_SubClassing_Property_73746178"},
        {0x1A, L"_C_SubClassing_Property_0000001A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(c.name), PropertyName(c.tag));
}

TEST(WindowSubclass, InstallSetsThePropertyAndRemoveRestores)
{
    uitest::StaticHost host(100, 20, L"own text");
    HWND control = host.Control();
    WNDPROC original = ProcedureOf(control);
    std::vector<std::string> log;
    Recorder recorder = {"gauge", &log, true};
    TaggedSubclass<SUBCLASS_TAG_USAGE_GAUGE> subclass;

    EXPECT_EQ(0, subclass.Remove()) << "never installed";
    ASSERT_EQ(1, subclass.Install(control, Record, &recorder));
    EXPECT_EQ(&subclass, GetPropW(control, L"_C_SubClassing_Property_7573636F"));
    EXPECT_NE(original, ProcedureOf(control));
    EXPECT_EQ(42, SendMessageW(control, PROBE, 41, 0));
    // Unhandled messages reach the control's own procedure unchanged, with its result.
    EXPECT_TRUE(SetWindowTextW(control, L"changed"));
    wchar_t text[32] = {};
    EXPECT_EQ(7, GetWindowTextW(control, text, 32));
    EXPECT_STREQ(L"changed", text);

    TaggedSubclass<SUBCLASS_TAG_USAGE_GAUGE> second;
    EXPECT_EQ(0, second.Install(control, Record, &recorder)) << "one class subclasses a window once";
    EXPECT_FALSE(second.IsInstalled());
    EXPECT_EQ(0, second.Remove());

    EXPECT_EQ(1, subclass.Remove());
    EXPECT_EQ(original, ProcedureOf(control));
    EXPECT_EQ(nullptr, GetPropW(control, L"_C_SubClassing_Property_7573636F"));
    EXPECT_EQ(0, subclass.Remove()) << "safe to call twice";
}

TEST(WindowSubclass, RefusedWhenTheWindowAlreadyCarriesTheProperty)
{
    uitest::StaticHost host(100, 20, L"");
    HWND control = host.Control();
    WNDPROC original = ProcedureOf(control);
    SetPropW(control, L"_C_SubClassing_Property_7573636F", reinterpret_cast<HANDLE>(1));
    std::vector<std::string> log;
    Recorder recorder = {"gauge", &log, true};
    TaggedSubclass<SUBCLASS_TAG_USAGE_GAUGE> subclass;
    EXPECT_EQ(0, subclass.Install(control, Record, &recorder));
    EXPECT_EQ(original, ProcedureOf(control));
    EXPECT_FALSE(subclass.IsInstalled());
    RemovePropW(control, L"_C_SubClassing_Property_7573636F");
}

// Two classes on one window: the later callback first, then the earlier, then the control.
class TwoClasses : public testing::Test
{
protected:
    TwoClasses() : host(100, 20, L""), first{"first", &log, false}, second{"second", &log, false} {}
    void SetUp() override
    {
        original = ProcedureOf(host.Control());
        ASSERT_EQ(1, earlier.Install(host.Control(), Record, &first));
        ASSERT_EQ(1, later.Install(host.Control(), Record, &second));
    }
    std::vector<std::string> Probe()
    {
        log.clear();
        SendMessageW(host.Control(), PROBE, 0, 0);
        return log;
    }
    bool ControlStillWorks()
    {
        SetWindowTextW(host.Control(), L"works");
        wchar_t text[16] = {};
        GetWindowTextW(host.Control(), text, 16);
        return lstrcmpW(text, L"works") == 0;
    }

    uitest::StaticHost host;
    std::vector<std::string> log;
    Recorder first;
    Recorder second;
    TaggedSubclass<SUBCLASS_TAG_USAGE_GAUGE> earlier;
    TaggedSubclass<SUBCLASS_TAG_LINK_LABEL> later;
    WNDPROC original = nullptr;
};

TEST_F(TwoClasses, MessagesPassThroughBothInReverseOrder)
{
    EXPECT_EQ((std::vector<std::string>{"second", "first"}), Probe());
    EXPECT_NE(nullptr, GetPropW(host.Control(), PropertyName(SUBCLASS_TAG_USAGE_GAUGE).c_str()));
    EXPECT_NE(nullptr, GetPropW(host.Control(), PropertyName(SUBCLASS_TAG_LINK_LABEL).c_str()));
    second.handle = true;
    EXPECT_EQ((std::vector<std::string>{"second"}), Probe()) << "a handled message stops there";
}

TEST_F(TwoClasses, RemovedInReverseOrder)
{
    ASSERT_EQ(1, later.Remove());
    EXPECT_EQ((std::vector<std::string>{"first"}), Probe());
    EXPECT_TRUE(ControlStillWorks());
    ASSERT_EQ(1, earlier.Remove());
    EXPECT_EQ(original, ProcedureOf(host.Control()));
    EXPECT_TRUE(Probe().empty());
    EXPECT_TRUE(ControlStillWorks());
}

TEST_F(TwoClasses, RemovedInInstallationOrder)
{
    ASSERT_EQ(1, earlier.Remove());
    EXPECT_EQ(nullptr, GetPropW(host.Control(), PropertyName(SUBCLASS_TAG_USAGE_GAUGE).c_str()));
    EXPECT_EQ((std::vector<std::string>{"second"}), Probe()) << "the later subclass keeps working";
    EXPECT_TRUE(ControlStillWorks());
    ASSERT_EQ(1, later.Remove());
    EXPECT_EQ(original, ProcedureOf(host.Control()));
    EXPECT_TRUE(Probe().empty());
    EXPECT_TRUE(ControlStillWorks());
}

}  // namespace
