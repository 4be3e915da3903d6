// The owning locked list and the critical section it is built on.
#include "core/LockedList.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

class Record : public ListItem
{
public:
    Record(int id, std::vector<int>* deleted) : id(id), deleted(deleted) {}
    ~Record() override { deleted->push_back(id); }
    int id;

private:
    std::vector<int>* deleted;
};

std::vector<int> Ids(const LockedListOf<Record>& list)
{
    std::vector<int> ids;
    for (Record* r = list.First(); r; r = list.Next(r))
        ids.push_back(r->id);
    return ids;
}

TEST(LockedList, KeepsInsertionOrderAndRemovesOnlyItsOwnItems)
{
    std::vector<int> deleted;
    LockedListOf<Record> list;
    EXPECT_EQ(1, list.IsEmpty());
    EXPECT_EQ(nullptr, list.First());
    Record* items[4];
    for (int i = 0; i < 4; ++i) {
        items[i] = new Record(i + 1, &deleted);
        list.Append(items[i]);
    }
    EXPECT_EQ(0, list.IsEmpty());
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), Ids(list));

    EXPECT_EQ(1, list.Remove(items[0]));  // first
    EXPECT_EQ(1, list.Remove(items[2]));  // middle
    EXPECT_EQ(0, list.Remove(items[2]));  // no longer in the list
    Record stranger(99, &deleted);
    EXPECT_EQ(0, list.Remove(&stranger));
    EXPECT_EQ((std::vector<int>{2, 4}), Ids(list));
    EXPECT_EQ(1, list.Remove(items[3]));  // last
    list.Append(items[0]);
    EXPECT_EQ((std::vector<int>{2, 1}), Ids(list));
    EXPECT_TRUE(deleted.empty()) << "Remove only unlinks";
    delete items[2];
    delete items[3];
    deleted.clear();
    list.Clear();
    EXPECT_EQ(1, list.IsEmpty());
    EXPECT_EQ(nullptr, list.First());
}

TEST(LockedList, ClearDeletesEveryItemFromTheFrontThroughItsVirtualDestructor)
{
    std::vector<int> deleted;
    {
        LockedList list;  // the untyped list: only ListItem's virtual destructor can reach ~Record
        for (int i = 1; i <= 3; ++i)
            list.Append(new Record(i, &deleted));
        list.Clear();
        EXPECT_EQ((std::vector<int>{1, 2, 3}), deleted);
        EXPECT_EQ(1, list.IsEmpty());
        list.Append(new Record(7, &deleted));
    }
    EXPECT_EQ((std::vector<int>{1, 2, 3, 7}), deleted) << "the list's destructor clears it";
}

struct Shared
{
    LockedList list;
    std::vector<int> deleted;
};

DWORD WINAPI AppendMany(void* parameter)
{
    Shared* shared = static_cast<Shared*>(parameter);
    for (int i = 0; i < 2000; ++i)
        shared->list.Append(new ListItem());
    return 0;
}

TEST(LockedList, AppendsFromSeveralThreadsAreAllKept)
{
    Shared shared;
    HANDLE threads[4];
    for (HANDLE& t : threads)
        t = CreateThread(nullptr, 0, AppendMany, &shared, 0, nullptr);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(4, threads, TRUE, 30000));
    for (HANDLE t : threads)
        CloseHandle(t);
    unsigned walked = 0;
    for (ListItem* item = shared.list.First(); item; item = shared.list.Next(item))
        ++walked;
    EXPECT_EQ(8000u, walked);
    EXPECT_EQ(8000u, shared.list.Count());
}

TEST(CriticalSection, EnterAndLeaveDoNothingWhenNotInitialised)
{
    CriticalSection section;
    EXPECT_EQ(1, section.IsInitialized());
    EXPECT_EQ(1, section.Enter());
    EXPECT_EQ(1, section.Enter()) << "recursive on the owning thread";
    section.Leave();
    section.Leave();
    section.Delete();
    EXPECT_EQ(0, section.IsInitialized());
    EXPECT_EQ(0, section.Enter());
    section.Leave();
    section.Delete();
    section.Initialize();
    EXPECT_EQ(1, section.Enter());
    section.Leave();
}

}  // namespace
