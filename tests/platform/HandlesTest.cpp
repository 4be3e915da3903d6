// The handle owner: each handle is closed exactly once, by the owner that holds it last, with
// what its kind needs besides the handle; and the kernel owner really closes.
#include "platform/Handles.h"

#include <gtest/gtest.h>
#include <ostream>
#include <utility>
#include <vector>

namespace {

// A pretend handle kind: 0 is "none", and every close is written down with its context.
struct Closed
{
    int handle;
    int context;
    bool operator==(const Closed& other) const { return handle == other.handle && context == other.context; }
};
void PrintTo(const Closed& closed, std::ostream* out)
{
    *out << "handle " << closed.handle << " with " << closed.context;
}
std::vector<Closed> closes;

struct RecordedTraits
{
    typedef int Handle;
    RecordedTraits() : context(0) {}
    explicit RecordedTraits(int with) : context(with) {}
    static int None() { return 0; }
    static bool Holds(int handle) { return handle != 0; }
    void Close(int handle) const { closes.push_back(Closed{handle, context}); }
    int context;
};
typedef Owner<RecordedTraits> Recorded;

struct Case
{
    const char* what;
    void (*run)();
    std::vector<Closed> expected;  // every close, in order, once all owners are gone (the last declared first)
};

const Case CASES[] = {
    {"the destructor closes", [] { Recorded a(7); }, {{7, 0}}},
    {"an empty owner closes nothing",
     [] {
         Recorded a;
         a.Reset();
     },
     {}},
    {"reset closes the old handle and keeps the new one",
     [] {
         Recorded a(7);
         a.Reset(8);
         EXPECT_EQ(1u, closes.size()) << "closed at once";
         EXPECT_EQ(8, a.Get());
     },
     {{7, 0}, {8, 0}}},
    {"reset to the handle held closes nothing",
     [] {
         Recorded a(7);
         a.Reset(7);
     },
     {{7, 0}}},
    {"release gives the handle up unclosed",
     [] {
         Recorded a(7);
         EXPECT_EQ(7, a.Release());
         EXPECT_FALSE(a);
     },
     {}},
    {"a move leaves the source empty and closes once",
     [] {
         Recorded a(7);
         Recorded b(std::move(a));
         EXPECT_EQ(0, a.Get());
         EXPECT_FALSE(a.IsValid());
         EXPECT_EQ(7, b.Get());
     },
     {{7, 0}}},
    {"a move assignment closes what the target held",
     [] {
         Recorded a(7);
         Recorded b(8);
         b = std::move(a);
         EXPECT_EQ(1u, closes.size()) << "closed at once";
         EXPECT_EQ(0, a.Get());
     },
     {{8, 0}, {7, 0}}},
    {"a move onto itself keeps the handle",
     [] {
         Recorded a(7);
         Recorded& same = a;
         a = std::move(same);
         EXPECT_EQ(7, a.Get());
     },
     {{7, 0}}},
    {"an out-parameter slot closes what was held first",
     [] {
         Recorded a(7);
         *a.Address() = 9;
         EXPECT_EQ(1u, closes.size());
     },
     {{7, 0}, {9, 0}}},
    {"the context travels with its handle",
     [] {
         Recorded a(5, RecordedTraits(1));
         Recorded b(std::move(a));
         b.Reset(6, RecordedTraits(2));
         a.Reset(4, RecordedTraits(3));
     },
     {{5, 1}, {6, 2}, {4, 3}}},
};

TEST(Owner, ClosesEveryHandleExactlyOnce)
{
    for (const Case& c : CASES) {
        closes.clear();
        c.run();
        EXPECT_EQ(c.expected, closes) << c.what;
    }
}

bool IsOpenHandle(HANDLE handle)
{
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != 0;
}

TEST(KernelHandle, ResetAndTheLastOwnerCloseTheEvents)
{
    HANDLE first = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE second = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(first && second);
    {
        KernelHandle owner(first);
        owner.Reset(second);
        EXPECT_FALSE(IsOpenHandle(first));
        EXPECT_TRUE(IsOpenHandle(second));
        KernelHandle moved(std::move(owner));
        EXPECT_FALSE(owner);
        EXPECT_TRUE(IsOpenHandle(second));
    }
    EXPECT_FALSE(IsOpenHandle(second));
    // INVALID_HANDLE_VALUE, what CreateFile fails with, is no handle to close.
    KernelHandle failed(INVALID_HANDLE_VALUE);
    EXPECT_FALSE(failed.IsValid());
}

}  // namespace
