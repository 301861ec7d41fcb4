#pragma once
#include <windows.h>
#include <unordered_map>
#include <utility>
#include "cstring.h"
#include "ctreectrl.h"

class CDevBase;

// The device trees' item scheme, shared by the registry and the builders of its trees: image 0 root,
// 1 group, device icons, channel icons 7-11.
namespace DevTreeImage {
const int kRoot = 0;
const int kGroup = 1;
const int kPlainChannel = 7;
}

// The device's item icon (with its alarm look when `showAlarm`), and a channel's by its recording.
int DevTreeDeviceIcon(const CDevBase* device, int showAlarm);
int DevTreeChannelIcon(const CDevBase* device, int channel);
// name + "(online/total)".
CString DevTreeCountText(const CString& name, int online, int total);
// Negative: a first; by UTF-16 code unit.
int CompareDevTreeNames(const CString& a, const CString& b);
// True when the tree has a state image list (its items carry check boxes).
bool DevTreeHasCheckBoxes(const CTreeCtrl* tree);
// Online and total devices below each group: `sums` holds each group's own (by group id) and gets
// every group's whole subtree added, `parents` the group each hangs below (0: the root). One pass
// from the deepest groups up, whatever the depth of the chains.
void SumDevTreeGroupCounts(const std::unordered_map<int, int>& parents,
                           std::unordered_map<int, std::pair<int, int>>& sums);
