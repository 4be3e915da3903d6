// The owning, doubly linked list of heap items (device, profile and port records). Every list
// operation holds the list's lock; iteration with First/Next does not (hold Lock() around it when
// another thread may change the list).
#pragma once

#include "core/CriticalSection.h"

class ListItem
{
public:
    ListItem() : next(nullptr), previous(nullptr) {}
    ListItem(const ListItem&) = delete;
    ListItem& operator=(const ListItem&) = delete;
    virtual ~ListItem() {}

private:
    friend class LockedList;
    ListItem* next;
    ListItem* previous;
};

class LockedList
{
public:
    LockedList() : first(nullptr), last(nullptr), count(0) {}
    LockedList(const LockedList&) = delete;
    LockedList& operator=(const LockedList&) = delete;
    ~LockedList() { Clear(); }

    // Takes ownership of a heap item and puts it after the last one.
    void Append(ListItem* item);
    // Unlinks the item when it is in the list (the caller owns it again); 1 when it was.
    int Remove(ListItem* item);
    // Deletes every item, from the front, through its virtual destructor.
    void Clear();
    ListItem* First() const { return first; }
    ListItem* Next(const ListItem* item) const { return item ? item->next : nullptr; }
    int IsEmpty() const { return first == nullptr ? 1 : 0; }
    unsigned Count() const { return count; }

    int Lock() { return lock.Enter(); }
    void Unlock() { lock.Leave(); }

private:
    int Contains(const ListItem* item) const;

    ListItem* first;
    ListItem* last;
    unsigned count;
    CriticalSection lock;
};

// A locked list of one item type: the same list with typed access.
template <class T>
class LockedListOf : public LockedList
{
public:
    void Append(T* item) { LockedList::Append(item); }
    T* First() const { return static_cast<T*>(LockedList::First()); }
    T* Next(const T* item) const { return static_cast<T*>(LockedList::Next(item)); }
};
