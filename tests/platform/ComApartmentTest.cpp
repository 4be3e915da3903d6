// COM initialisation that undoes exactly its own start; run on fresh threads.
#include "platform/ComApartment.h"
#include "platform/NetworkApi.h"

#include <gtest/gtest.h>

namespace {

// CoInitializeEx answers S_FALSE when COM already runs on the thread in the same model.
HRESULT ProbeModel(DWORD model)
{
    HRESULT result = CoInitializeEx(nullptr, model);
    if (SUCCEEDED(result))
        CoUninitialize();
    return result;
}

struct Results
{
    int first = -1, second = -1, otherModel = -1;
    HRESULT whileInitialized = E_UNEXPECTED, afterUninitialize = E_UNEXPECTED, changedMode = E_UNEXPECTED;
    int networkStart = -1, networkComStarted = -1;
    HRESULT afterNetworkStop = E_UNEXPECTED;
};

DWORD WINAPI Scenario(void* parameter)
{
    Results* r = static_cast<Results*>(parameter);
    {
        ComApartment apartment;
        r->first = apartment.Initialize(1);
        r->second = apartment.Initialize(1);
        r->whileInitialized = ProbeModel(COINIT_MULTITHREADED);
        ComApartment other;
        r->otherModel = other.Initialize(0);  // RPC_E_CHANGED_MODE: reported as 0, never undone
        r->changedMode = InitializeCom(COINIT_APARTMENTTHREADED);
        apartment.Uninitialize();
    }
    r->afterUninitialize = ProbeModel(COINIT_APARTMENTTHREADED);

    NetworkApi& api = TheNetworkApi();
    r->networkStart = api.Start(0);
    r->networkComStarted = api.ComStarted();
    api.Stop();
    r->afterNetworkStop = ProbeModel(COINIT_APARTMENTTHREADED);
    return 0;
}

TEST(ComApartment, InitialisesOnceAndUndoesOnlyItsOwnStart)
{
    Results r;
    HANDLE thread = CreateThread(nullptr, 0, Scenario, &r, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000));
    CloseHandle(thread);
    EXPECT_EQ(1, r.first);
    EXPECT_EQ(0, r.second) << "already initialised by this object";
    EXPECT_EQ(S_FALSE, r.whileInitialized) << "COM runs in the multithreaded apartment";
    EXPECT_EQ(0, r.otherModel);
    EXPECT_EQ(RPC_E_CHANGED_MODE, r.changedMode);
    EXPECT_EQ(S_OK, r.afterUninitialize) << "the thread is free of COM again";
    EXPECT_EQ(1, r.networkStart);
    EXPECT_EQ(1, r.networkComStarted);
    EXPECT_EQ(S_OK, r.afterNetworkStop);
}

}  // namespace
