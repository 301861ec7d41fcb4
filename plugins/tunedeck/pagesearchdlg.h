#pragma once
#include <stdint.h>
#include <string>
#include "configpage.h"
#include "devicesearch.h"

// What the record and picture search pages share: the channel, day and time range chosen, the
// criteria built from them, the device's replies arriving while the manager's read runs, and the
// result list. Batches after the first are asked for by the manager once a read has returned, as long
// as the page wants more (no read runs inside another).
class CPageSearchDlg : public CConfigPage {
public:
    CPageSearchDlg(UINT idd, int index, uint32_t command, UINT resultMessage, uint8_t kind, size_t entrySize);

    void* GetBlock(uint32_t command) override;
    void BeginRefresh(int newSearch) override;
    // The search is over: the list shows what arrived.
    void ShowParams() override;
    bool NextBatch() override;
    // The criteria from the controls; a new search first empties the list.
    void BuildCriteria(bool newSearch);
    // One reply's payload; valid only during the call. Its size is the manager's last reply.
    void OnSearchResult(const uint8_t* payload);
    const CDeviceSearch& GetSearch() const { return m_search; }
    BOOL OnInitDialog() override;

protected:
    // One entry of a reply into a row.
    virtual void AddResult(const uint8_t* entry) = 0;
    // The list's columns and the type list's items.
    virtual void SetUpLists() = 0;
    void OnDestroy() override;
    void OnShowWindow(BOOL show, UINT status) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // Channels 1 to the device's count, the first selected.
    void FillChannelList();
    // Columns of the given texts, each a share of the list's width plus its adjustment.
    void AddColumns(const int* headingKeys, const int* adjust, int count);
    void AppendRow(const std::string* cells, int count);

private:
    CDeviceSearch m_search;
    uint32_t m_nCommand;
    UINT m_nResultMessage;
};
