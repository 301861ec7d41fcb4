/*
 * Links the items of a poll-group tree to the store: a group is found by its item's text, an entry
 * by the index in its item's data. Deleting a group goes through the video grid, the store and the
 * tree in that order, and only after a yes.
 */
#include "devices/pollgroupitems.h"
#include <cstring>
#include <string>
#include "core/dragdata.h"
#include "devices/leftpanehost.h"
#include "devices/pollgroupstore.h"

namespace {
const int kAskDeleteRunning = 66014;
const int kAskDelete = 66015;
}

PollEntry GetPollEntryOfItem(CPollGroupStore& store, const CTreeCtrl& tree, HTREEITEM groupItem, HTREEITEM entryItem)
{
    if (!groupItem || !entryItem)
        return PollEntry(0, 0);
    CPollGroup* group = store.FindByName(tree.GetItemText(groupItem));
    if (!group)
        return PollEntry(0, 0);
    return group->GetEntry(static_cast<int>(tree.GetItemData(entryItem)));
}

bool DeletePollGroupItem(CPollGroupStore& store, CTreeCtrl& tree, HTREEITEM groupItem,
                         const std::function<bool(int)>& ask)
{
    CString name = tree.GetItemText(groupItem);
    CTourGridOps* grid = CLeftPaneHost::Get().GetTourGrid();
    // Without a video grid no group counts as running, so the plain question is asked and nothing
    // is stopped.
    bool running = grid && grid->IsGroupRunning(name);
    const int textId = running ? kAskDeleteRunning : kAskDelete;
    if (!ask(textId))
        return false;
    if (running)
        grid->StopGroup(name);
    store.DeleteGroup(name);
    tree.DeleteItem(groupItem);
    return true;
}

void MakeGroupDragData(const wchar_t* name, BYTE data[32])
{
    // The name is cut by the same function that CreateGroup uses, so a long name drags in the form
    // the store gave it.
    const std::string record = DragData::EncodeChnGroup(CPollGroupStore::ToAnsiName(name));
    memcpy(data, record.data(), DragData::kChnGroupSize);
}
