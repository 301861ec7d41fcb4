#pragma once
#include <windows.h>
#include <functional>
#include "ctreectrl.h"
#include "devices/pollgroup.h"

class CPollGroupStore;

// What the poll-group tree and its editor share: the menus' commands and the group items' rules.

// Commands of the poll-group menus.
enum : UINT {
    ID_POLLGROUP_TOGGLE = 32823,  // start or stop the selected group
    ID_POLLGROUP_EDIT = 32943,    // the poll-group editor
    ID_POLLGROUP_ADD = 32944,     // a new group (editor)
    ID_POLLGROUP_DELETE = 32945,  // delete the selected group
    ID_POLLGROUP_REMOVE = 32946,  // take the selected entry out (editor)
};

// The entry behind an entry item: the item's data holds its index in the group. (0, 0) when the
// index is out of range or the group is unknown.
PollEntry GetPollEntryOfItem(CPollGroupStore& store, const CTreeCtrl& tree, HTREEITEM groupItem, HTREEITEM entryItem);
// Deletes the group of a top-level item after the operator's confirmation (a running group is
// stopped in every window first); `ask` shows the question by text id and answers yes or no.
bool DeletePollGroupItem(CPollGroupStore& store, CTreeCtrl& tree, HTREEITEM groupItem,
                         const std::function<bool(int)>& ask);
// The 32 bytes a group drags as: its ANSI name, at most 31 bytes, then zeros.
void MakeGroupDragData(const wchar_t* name, BYTE data[32]);
