#pragma once
#include <windows.h>
#include <cstdint>
#include <vector>
#include "linkdesk.h"
#include "checktreectrl.h"
#include "cimagelist.h"
#include "skindialog.h"

// The alarm types the operator shields for their account (template 254): a tree of groups and items
// with boxes, each item one alarm type or a start and end pair. OK sends the checked types to the
// platform; when it accepts them they replace the client's shielded set. The platform's answer comes
// on linkdesk's thread and is posted to the window (message 9473); an answer that finds no window is
// released by the callback, answers still queued when the dialog goes are released then. Main thread.
class CDlgAlarmShield : public CSkinDialog {
public:
    enum { IDD = 254 };
    static constexpr UINT kAnswerMessage = WM_USER + 8449;

    struct Item {
        HTREEITEM hItem;
        int textId;
        std::vector<int32_t> types;
    };

    explicit CDlgAlarmShield(CWnd* pParent = nullptr);
    ~CDlgAlarmShield() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnDestroy() override;

    const std::vector<Item>& GetItems() const { return m_items; }
    CTreeCtrl& GetTree() { return m_tree; }
    // The group nodes' text ids in tree order.
    std::vector<int> GetGroupTextIds() const;
    // Checked is state image 3 of the tree's own check images; a group box follows its items.
    bool IsItemChecked(const Item& item) const;
    void SetItemChecked(const Item& item, bool checked);
    // The checked items' types in list order, start type first.
    std::vector<int32_t> CollectCheckedTypes() const;
    bool IsPending() const { return m_hPending != nullptr; }
    // Runs on the message-centre thread: only posts (the user value is the dialog's window).
    static void CALLBACK OnAnswer(MCAnswer* answer, void* user);

protected:
    // The platform's command and the answer's release; a test answers them itself.
    virtual int SendShield(const uint32_t* types, int count, LINKDESK_HANDLE* handle);
    virtual void ReleaseAnswer(MCAnswer* answer);
    virtual void ReleaseHandle(LINKDESK_HANDLE handle);
    virtual int Alert(int textId);

private:
    void BuildTree();
    void HandleAnswer(MCAnswer* answer);
    void SetOkBusy(bool busy);

    CCheckTreeCtrl m_tree;
    CImageList m_images;
    CImageList m_states;
    std::vector<Item> m_items;
    std::vector<HTREEITEM> m_groups;
    std::vector<int> m_groupTextIds;
    LINKDESK_HANDLE m_hPending = nullptr;
    std::vector<int32_t> m_sent;
};
