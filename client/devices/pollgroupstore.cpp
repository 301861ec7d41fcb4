/*
 * Owns the poll groups as heap objects and mirrors them to one binary file. SetUserFolder has to
 * come before Load; after that each editing method changes a group in memory and calls SaveChange,
 * which rewrites the file. Group pointers handed out stay valid only until that group is deleted
 * or Load or DeleteAll runs. FillTree puts entry indexes into the tree items, and these are the
 * indexes RemoveEntryAt expects.
 */
#include "devices/pollgroupstore.h"
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <string>
#include "ctreectrl.h"
#include "devices/devrecords.h"
#include "devices/devstore.h"
#include "devices/devtext.h"
#include "messageboxdlg.h"
#include "paths.h"
#include "textconv.h"

namespace {
const wchar_t kFolder[] = L"\\VideoPollGroup";
const wchar_t kFile[] = L"\\GroupInfo.ini";
const int kMaxNameBytes = 31;
const int kEntryImage = 7;
const int kTextSaveFailed = 66021;

}

CPollGroupStore::CPollGroupStore(CDevStore* devices) : m_pDevices(devices ? devices : &CDevStore::GetInstance()) {}

// Frees the groups without saving; changes made through the store's own methods have already been
// through SaveChange.
CPollGroupStore::~CPollGroupStore() { DeleteAll(); }

CPollGroupStore& CPollGroupStore::GetInstance()
{
    static CPollGroupStore store;
    return store;
}

void CPollGroupStore::SetUserFolder(const wchar_t* folder)
{
    m_folder = folder ? folder : L"";
    // GetFilePath adds a part that starts with a backslash, so trailing separators go: "D:\Users\"
    // becomes "D:\Users". A folder of separators alone ends up empty and counts as no folder.
    while (!m_folder.empty() && (m_folder.back() == L'\\' || m_folder.back() == L'/'))
        m_folder.pop_back();
}

std::wstring CPollGroupStore::GetFilePath() const { return m_folder + kFolder + kFile; }

void CPollGroupStore::DeleteAll()
{
    for (CPollGroup* g : m_groups)
        delete g;
    m_groups.clear();
}

CPollGroup* CPollGroupStore::GetGroup(int index) const
{
    return index >= 0 && index < GetGroupCount() ? m_groups[index] : nullptr;
}

std::string CPollGroupStore::ToAnsiName(const wchar_t* name)
{
    std::string ansi;
    if (!name || !name[0])
        return ansi;
    // This first call only measures. The size includes the ending NUL, so 1 means no text and 0 a
    // failed conversion.
    int n = WideCharToMultiByte(CP_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return ansi;
    ansi.resize(n);
    WideCharToMultiByte(CP_ACP, 0, name, -1, &ansi[0], n, nullptr, nullptr);
    // Drops the NUL that the conversion wrote, leaving the length of the text alone.
    ansi.resize(strnlen(ansi.c_str(), ansi.size()));
    // Never half a double-byte character at the cut.
    size_t cut = 0;
    while (cut < ansi.size()) {
        size_t step = IsDBCSLeadByte(static_cast<BYTE>(ansi[cut])) ? 2 : 1;
        // With 30 single-byte characters followed by a double-byte one, 30 + 2 exceeds 31 and the
        // cut stays at 30.
        if (cut + step > static_cast<size_t>(kMaxNameBytes))
            break;
        cut += step;
    }
    // A lead byte standing last counts as two and can push cut one past the end; taking the
    // smaller value keeps resize from adding a byte.
    ansi.resize(cut < ansi.size() ? cut : ansi.size());
    return ansi;
}

void CPollGroupStore::Load()
{
    // Called at every login: a second login must not add the groups again.
    DeleteAll();
    if (m_folder.empty())
        return;
    FILE* f = _wfopen(GetFilePath().c_str(), L"rb");
    if (!f)
        return;
    PollGroupRecord header;
    // A missing or partial header ends the loading; the groups read before it are kept.
    while (fread(&header, 1, sizeof(header), f) == sizeof(header)) {
        size_t nameLength = BoundedLengthA(header.szName, sizeof(header.szName));
        CPollGroup* group = new CPollGroup(std::string(header.szName, nameLength));
        // The count comes from the file: entries are read one by one, never room made for them first.
        for (int32_t i = 0; i < header.nCount; ++i) {
            PollGroupEntryRecord entry;
            // A file that ends inside a group keeps the entries read so far, and the next header
            // read then ends the outer loop.
            if (fread(&entry, 1, sizeof(entry), f) != sizeof(entry))
                break;
            // The device store has to be filled before Load: an entry dropped here is also missing
            // from the next save.
            CDevBase* device = m_pDevices->FindById(entry.nDevID);
            // Channels count from 0, so a device with 4 channels accepts 0 to 3.
            if (device && entry.nChannel >= 0 && entry.nChannel < device->GetChannelCount())
                group->Append(entry.nDevID, entry.nChannel);
        }
        m_groups.push_back(group);
    }
    fclose(f);
}

bool CPollGroupStore::Save()
{
    // Before the login names the folder there is nowhere to write (not the drive's root).
    if (m_folder.empty())
        return false;
    std::string bytes;
    for (const CPollGroup* g : m_groups) {
        // Zeroed first, so a short name is padded with zeros. A name that fills the field is
        // stored without a NUL, which Load allows for.
        PollGroupRecord header = {};
        memcpy(header.szName, g->GetNameA().data(), std::min(g->GetNameA().size(), sizeof(header.szName)));
        header.nCount = g->GetCount();
        // The file holds the record structures byte for byte; changing their layout makes existing
        // files unreadable.
        bytes.append(reinterpret_cast<const char*>(&header), sizeof(header));
        for (const PollEntry& e : g->GetEntries()) {
            PollGroupEntryRecord entry = {e.first, e.second};
            bytes.append(reinterpret_cast<const char*>(&entry), sizeof(entry));
        }
    }
    return WriteFileReplacing(GetFilePath().c_str(), bytes.data(), bytes.size());
}

CPollGroup* CPollGroupStore::FindByName(const wchar_t* name)
{
    if (!name)
        return nullptr;
    // Compares the decoded text of each group, so a caller passing a name that may be too long has
    // to run it through FitName first.
    for (CPollGroup* g : m_groups) {
        if (g->GetName() == name)
            return g;
    }
    return nullptr;
}

CString CPollGroupStore::FitName(const wchar_t* name)
{
    // The trip to ANSI and back also shows what the code page does to characters it cannot hold,
    // not just the cut.
    std::string ansi = ToAnsiName(name);
    return DecodeAnsiText(ansi.data(), ansi.size());
}

void CPollGroupStore::OnSaveFailed() { ShowMessageById(kTextSaveFailed, 0); }

void CPollGroupStore::SaveChange()
{
    // Before the login (and in stores that never get a folder) nothing is meant to be written.
    if (!Save() && !m_folder.empty())
        OnSaveFailed();
}

bool CPollGroupStore::CreateGroup(const wchar_t* name)
{
    // The name it will have, not the one typed: a name cut to fit is the group's name from now on.
    CString fitted = FitName(name ? name : L"");
    // Two names of 40 plain letters that share their first 31 are the same name here, so the
    // second is refused.
    if (!name || FindByName(fitted))
        return false;
    m_groups.push_back(new CPollGroup(ToAnsiName(fitted)));
    // A failed save does not undo the creation: the group stays in memory, and the result is still
    // true.
    SaveChange();
    return true;
}

bool CPollGroupStore::DeleteGroup(const wchar_t* name)
{
    if (!name)
        return false;
    std::string ansi;
    // Converted here without ToAnsiName's cut, because a loaded name may be 32 bytes long and
    // would not match after a cut to 31.
    int n = WideCharToMultiByte(CP_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
    if (n > 1) {
        ansi.resize(n);
        WideCharToMultiByte(CP_ACP, 0, name, -1, &ansi[0], n, nullptr, nullptr);
        ansi.resize(n - 1);
    }
    for (auto it = m_groups.begin(); it != m_groups.end(); ++it) {
        if ((*it)->GetNameA() == ansi) {
            // Frees the group, so pointers to it obtained earlier are invalid from here on.
            // Erasing invalidates the loop's iterator too, hence the return straight after the
            // save.
            delete *it;
            m_groups.erase(it);
            SaveChange();
            return true;
        }
    }
    return false;
}

bool CPollGroupStore::ContainsEntry(const wchar_t* name, int device, int channel)
{
    CPollGroup* g = FindByName(name);
    return g && g->Contains(device, channel);
}

int CPollGroupStore::IndexOfEntry(const wchar_t* name, int device, int channel)
{
    CPollGroup* g = FindByName(name);
    // An unknown group gives 0, which is also the position of a first entry; ContainsEntry tells
    // the two apart. A known group without the pair gives its entry count.
    return g ? g->IndexOf(device, channel) : 0;
}

bool CPollGroupStore::AddEntry(const wchar_t* name, int device, int channel)
{
    CPollGroup* g = FindByName(name);
    // A pair already present ends here, so a refused add does not rewrite the file.
    if (!g || !g->Add(device, channel))
        return false;
    SaveChange();
    return true;
}

bool CPollGroupStore::RemoveEntry(const wchar_t* name, int device, int channel)
{
    CPollGroup* g = FindByName(name);
    if (!g || !g->Remove(device, channel))
        return false;
    SaveChange();
    return true;
}

bool CPollGroupStore::RemoveEntryAt(const wchar_t* name, int index)
{
    CPollGroup* g = FindByName(name);
    // The index is the one in the group, not the position in the tree. After a removal the later
    // items carry outdated indexes until FillTree runs again.
    if (!g || !g->RemoveAt(index))
        return false;
    SaveChange();
    return true;
}

void CPollGroupStore::FillTree(CTreeCtrl& tree)
{
    tree.DeleteAllItems();
    for (const CPollGroup* g : m_groups) {
        HTREEITEM groupItem = tree.InsertItem(g->GetName(), TVI_ROOT, TVI_LAST);
        const std::vector<PollEntry>& entries = g->GetEntries();
        for (size_t index = 0; index < entries.size(); ++index) {
            const PollEntry& e = entries[index];
            // If the device of the middle one of three entries is gone, the two items made carry 0
            // and 2. The entry itself stays in the group and is still saved.
            CDevBase* device = m_pDevices->FindById(e.first);
            if (!device)
                continue;
            CString text = device->GetName();
            CString channel = device->GetChannelName(e.second);
            // A channel without a name is shown by its device's name alone.
            if (!channel.IsEmpty())
                text += L" - " + channel;
            HTREEITEM item = tree.InsertItem(text, kEntryImage, kEntryImage, groupItem, TVI_LAST);
            // Entries of vanished devices have no item, so an item's position is not its index.
            tree.SetItemData(item, static_cast<DWORD_PTR>(index));
        }
    }
}
