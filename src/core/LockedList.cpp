#include "core/LockedList.h"

void LockedList::Append(ListItem* item)
{
    if (!item)
        return;
    CriticalSectionLock held(lock);
    item->next = nullptr;
    item->previous = last;
    if (last)
        last->next = item;
    else
        first = item;
    last = item;
    ++count;
}

int LockedList::Contains(const ListItem* item) const
{
    for (const ListItem* walk = first; walk; walk = walk->next)
        if (walk == item)
            return 1;
    return 0;
}

int LockedList::Remove(ListItem* item)
{
    if (!item)
        return 0;
    CriticalSectionLock held(lock);
    if (!Contains(item))
        return 0;
    if (item->previous)
        item->previous->next = item->next;
    else
        first = item->next;
    if (item->next)
        item->next->previous = item->previous;
    else
        last = item->previous;
    item->next = nullptr;
    item->previous = nullptr;
    --count;
    return 1;
}

void LockedList::Clear()
{
    CriticalSectionLock held(lock);
    while (first) {
        ListItem* item = first;
        first = item->next;
        if (first)
            first->previous = nullptr;
        delete item;
    }
    last = nullptr;
    count = 0;
}
