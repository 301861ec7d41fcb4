#pragma once
#include <string>
#include <vector>
#include "cstring.h"
#include "devices/pollgroup.h"

class CDevStore;
class CTreeCtrl;

// The operator's video poll groups, kept in "VideoPollGroup\GroupInfo.ini" of the logged-in user's
// folder (the main window names it at login) and saved whole after every change; a change whose save
// fails is kept in memory and said so. Main thread only.
class CPollGroupStore {
public:
    // Null: the process-wide device store.
    explicit CPollGroupStore(CDevStore* devices = nullptr);
    virtual ~CPollGroupStore();
    CPollGroupStore(const CPollGroupStore&) = delete;
    CPollGroupStore& operator=(const CPollGroupStore&) = delete;

    // Made on first use, destroyed at exit.
    static CPollGroupStore& GetInstance();

    // The logged-in user's folder, set by the login before Load; until then (and after the logout)
    // nothing is read or written.
    void SetUserFolder(const wchar_t* folder);
    std::wstring GetFilePath() const;

    // Replaces the groups held by the file's; entries of unknown devices or channels are dropped.
    void Load();
    // Writes beside the file and then replaces it, so a failed save keeps the old file. False when
    // nothing was replaced.
    bool Save();

    CPollGroup* FindByName(const wchar_t* name);
    bool CreateGroup(const wchar_t* name);
    bool DeleteGroup(const wchar_t* name);
    bool ContainsEntry(const wchar_t* name, int device, int channel);
    int IndexOfEntry(const wchar_t* name, int device, int channel);
    bool AddEntry(const wchar_t* name, int device, int channel);
    bool RemoveEntry(const wchar_t* name, int device, int channel);
    bool RemoveEntryAt(const wchar_t* name, int index);
    // One top-level item per group (its name only) and, below, an item of image 7 per entry whose
    // device the store holds, with the entry's index in the group as its data.
    void FillTree(CTreeCtrl& tree);

    int GetGroupCount() const { return static_cast<int>(m_groups.size()); }
    CPollGroup* GetGroup(int index) const;
    void DeleteAll();

    // The ANSI form of a name, cut to 31 bytes at a character boundary.
    static std::string ToAnsiName(const wchar_t* name);
    // The name as the store keeps it (cut once, as ToAnsiName cuts): what is shown, compared and
    // stored.
    static CString FitName(const wchar_t* name);

protected:
    // A change was made but its save failed: the operator is told (language text 66021).
    virtual void OnSaveFailed();

private:
    // After a change: saves, and tells of a failure once there is a folder to save in.
    void SaveChange();

    CDevStore* m_pDevices;
    std::wstring m_folder;
    std::vector<CPollGroup*> m_groups;
};
