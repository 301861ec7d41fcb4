/*
 * Runs the settings panel: a tree picks a page, and the page's table row names the commands that
 * read and write its data. GetDevParam and SetDevParam wrap each command in a checksummed frame
 * and pass it to the host's exchange callback, sharing m_in, m_out and m_frame under one lock.
 * Page objects are made in the constructor and held in m_owned; m_pages gets a page once its
 * window has been created at the first show, and loses it when the panel's window is destroyed.
 */
#include "configmanage.h"
#include <string.h>
#include <algorithm>
#include "configpage.h"
#include "ctunedeckapp.h"
#include "devsearchblocks.h"
#include "langtext.h"
#include "langtitle.h"
#include "pagefactory.h"
#include "tunedeckres.h"

namespace {

void PutBigEndian(uint8_t* at, uint32_t value, int bytes)
{
    // Fills from the last byte back: 0x0102 in two bytes becomes 01 02. Bits above the given width
    // are dropped.
    for (int i = bytes - 1; i >= 0; --i) {
        at[i] = static_cast<uint8_t>(value & 0xFF);
        value >>= 8;
    }
}

// The language file's text, else the string table's.
CString TableText(int id) { return CString(LangTextW(id)); }

}  // namespace

CConfigManage::CConfigManage()
    : CDialog(IDD_CONFIG_MANAGE), m_nCurrent(0), m_nGetMode(TUNEDECK_MODE_GET), m_nScanLength(0),
      m_hRecordSearch(nullptr), m_hSnapshotSearch(nullptr), m_nReplyPayload(0), m_bAutoDelete(false)
{
    for (CConfigPage*& page : m_pages)
        page = nullptr;
    memset(&m_in, 0, sizeof(m_in));
    memset(&m_out, 0, sizeof(m_out));
    memset(m_frame, 0, sizeof(m_frame));
    memset(m_scan, 0, sizeof(m_scan));
    memset(&m_sysInfo, 0, sizeof(m_sysInfo));
    // Slots the table doesn't name, or for which no page is made, stay null, so users of m_owned
    // must test.
    for (int i = 0; i < kConfigPageCount; ++i) {
        const int slot = kConfigPages[i].nIndex;
        m_owned[slot] = MakeConfigPage(slot);
        if (m_owned[slot])
            m_owned[slot]->SetHost(this);
    }
}

CConfigManage::~CConfigManage()
{
    if (CtunedeckApp* app = CtunedeckApp::GetInstance())
        app->ForgetPanel(this);
}

// Writes head, payload and a two-byte checksum over both, and returns the total length. The buffer
// must hold all three. With a null payload the body keeps what the buffer held, which is zeros for
// the callers here.
int CConfigManage::BuildFrame(uint8_t* buffer, uint32_t magic, uint8_t head1, uint16_t head2, uint32_t command,
                              uint8_t head3, uint16_t length, const void* payload)
{
    DevParamFrameHead* head = reinterpret_cast<DevParamFrameHead*>(buffer);
    PutBigEndian(head->magic, magic, 4);
    head->byHead1 = head1;
    PutBigEndian(head->wHead2, head2, 2);
    PutBigEndian(head->command, command, 4);
    head->byHead3 = head3;
    PutBigEndian(head->payloadLength, length, 2);
    uint8_t* body = buffer + sizeof(DevParamFrameHead);
    if (length > 0 && payload)
        memcpy(body, payload, length);
    const int checked = static_cast<int>(sizeof(DevParamFrameHead)) + length;
    PutBigEndian(buffer + checked, CalcChecksum(buffer, checked), 2);
    return checked + 2;
}

uint16_t CConfigManage::CalcChecksum(const uint8_t* bytes, int count)
{
    // The sum is kept to its low 16 bits: FF and 02 add up to 0x0101, and 0x10000 wraps to 0.
    uint32_t sum = 0;
    for (int i = 0; i < count; ++i)
        sum += bytes[i];
    return static_cast<uint16_t>(sum & 0xFFFF);
}

bool CConfigManage::CheckFrame(const uint8_t* bytes, int length)
{
    if (!bytes || length < 2)
        return false;
    // The checksum is the last two bytes, high byte first, and does not count itself.
    uint16_t carried = static_cast<uint16_t>((bytes[length - 2] << 8) | bytes[length - 1]);
    return carried == CalcChecksum(bytes, length - 2);
}

// Returns -1 without an exchange callback, otherwise the callback's own result, even when the
// reply fails the checks below and the block is left as it was.
int CConfigManage::GetDevParam(uint32_t command, void* block, int size, int channel, uint8_t value)
{
    // Held through the callback and the hand-on, because the reply is read straight from the
    // shared m_out.
    CAutoLock guard(&m_lock);
    CtunedeckApp* app = CtunedeckApp::GetInstance();
    ConfigExchangeCallback exchange = app ? app->GetExchange() : nullptr;
    if (!exchange)
        return -1;
    memset(&m_in, 0, sizeof(m_in));
    memset(&m_out, 0, sizeof(m_out));
    memset(m_frame, 0, sizeof(m_frame));

    int length;
    // Channels count from 1 here and from 0 in the frame: channel 3 is sent as 2. The value byte
    // goes along for kCmdGetChannelEncode alone.
    if (channel > 0) {
        uint8_t payload[2] = {static_cast<uint8_t>(channel - 1), value};
        length = BuildFrame(m_frame, kFrameMagic, 1, 1, command, 1, command == kCmdGetChannelEncode ? 2 : 1, payload);
    } else if (command == kCmdSearchRecords || command == kCmdSearchSnapshots) {
        // For a search the block is input, the criteria to send. A negative size becomes 0 and a
        // large one is cut to the biggest payload.
        int criteria = std::max(0, std::min(size, kFrameMaxPayload));
        length = BuildFrame(m_frame, kFrameMagic, 1, 1, command, 1, static_cast<uint16_t>(criteria), block);
    } else {
        length = BuildFrame(m_frame, kFrameMagic, 1, 1, command, 1, 0, nullptr);
    }
    m_in.nLength = static_cast<uint32_t>(length);
    memcpy(m_in.data, m_frame, static_cast<size_t>(length));

    int result = exchange(m_nGetMode, &m_in, &m_out, app->GetUser());
    // The length is checked against both bounds before CheckFrame, which reads as far as the
    // length says. The lower bound also keeps the payload sizes in HandOnReply from going
    // negative.
    if (result != 0 && m_out.nLength >= static_cast<uint32_t>(kFrameOverhead) &&
        m_out.nLength <= static_cast<uint32_t>(TUNEDECK_DATA_SIZE) &&
        CheckFrame(m_out.data, static_cast<int>(m_out.nLength)))
        HandOnReply(command, block, size);
    return result;
}

void CConfigManage::HandOnReply(uint32_t command, void* block, int size)
{
    const int replyLength = static_cast<int>(m_out.nLength);
    uint8_t* payload = m_out.data + sizeof(DevParamFrameHead);
    if (command == kCmdSearchRecords || command == kCmdSearchSnapshots) {
        HWND target = command == kCmdSearchRecords ? m_hRecordSearch : m_hSnapshotSearch;
        // Valid just while the window handles the message. The results must be sent, not posted,
        // since the pointer leads into m_out, which the next exchange clears.
        m_nReplyPayload = replyLength - kFrameOverhead;
        if (target && ::IsWindow(target))
            ::SendMessageW(target, command == kCmdSearchRecords ? kMsgRecordResults : kMsgSnapshotResults, 0,
                           reinterpret_cast<LPARAM>(payload));
        m_nReplyPayload = 0;
        return;
    }
    if (command == kCmdScanWifi) {
        // This is the length of the whole reply, head included, while m_scan starts at the payload
        // and runs on through the checksum bytes.
        m_nScanLength = replyLength;
        memset(m_scan, 0, sizeof(m_scan));
        memcpy(m_scan, payload, static_cast<size_t>(replyLength) - sizeof(DevParamFrameHead));
        return;
    }
    if (!block || size <= 0)
        return;
    // Only the reply's own payload is taken, never its checksum: the rest of the block is cleared.
    const int available = replyLength - kFrameOverhead;
    // With a block of 100 and a payload of 60, 60 bytes are copied and 40 cleared; with a payload
    // of 120, 100 are copied and none cleared.
    const int copied = std::min(size, available);
    memcpy(block, payload, static_cast<size_t>(copied));
    memset(static_cast<uint8_t*>(block) + copied, 0, static_cast<size_t>(size - copied));
}

int CConfigManage::SetDevParam(uint32_t command, const void* block, int size)
{
    CAutoLock guard(&m_lock);
    CtunedeckApp* app = CtunedeckApp::GetInstance();
    ConfigExchangeCallback exchange = app ? app->GetExchange() : nullptr;
    if (!exchange)
        return -1;
    // A size that fits no frame gives 0 and nothing is sent, which differs from the -1 for a
    // missing callback.
    if (size < 0 || size > kFrameMaxPayload)
        return 0;
    memset(&m_in, 0, sizeof(m_in));
    memset(&m_out, 0, sizeof(m_out));
    memset(m_frame, 0, sizeof(m_frame));
    BuildFrame(m_frame, kFrameMagic, 1, 1, command, 1, static_cast<uint16_t>(size), block);
    m_in.nLength = static_cast<uint32_t>(size + kFrameOverhead);
    // Copies the full data array, so the zeros behind the frame go too; m_frame must be at least
    // as large as m_in.data.
    memcpy(m_in.data, m_frame, sizeof(m_in.data));
    return exchange(TUNEDECK_MODE_SET, &m_in, &m_out, app->GetUser());
}

void CConfigManage::SetSearchWindow(uint32_t command, HWND window)
{
    if (command == kCmdSearchRecords)
        m_hRecordSearch = window;
    else if (command == kCmdSearchSnapshots)
        m_hSnapshotSearch = window;
}

CConfigPage* CConfigManage::GetPage(int index) const
{
    // Null until the page's window has been created; PageOfSlot gives the object before that too.
    return index >= 0 && index < kPageSlots ? m_pages[index] : nullptr;
}

CConfigPage* CConfigManage::PageOfSlot(int index)
{
    return index >= 0 && index < kPageSlots ? m_owned[index].get() : nullptr;
}

int CConfigManage::HandFileToHost(int direction, const char* path)
{
    CtunedeckApp* app = CtunedeckApp::GetInstance();
    if (app && app->GetFileCallback())
        return app->GetFileCallback()(direction, path, app->GetUser());
    return 0;
}

BOOL CConfigManage::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The tree must be attached before BuildPageTree fills it and ShowPage opens the first page.
    m_tree.SubclassDlgItem(IDC_PAGE_TREE, this);
    BuildPageTree();
    ShowPage(kPageSysInfo);
    return TRUE;
}

void CConfigManage::BuildPageTree()
{
    HTREEITEM root = m_tree.InsertItem(TableText(IDS_TREE_ROOT), TVI_ROOT, TVI_LAST);
    // Tree order, which is not the slot order.
    const ConfigPageRow* rows[kPageSlots] = {};
    int count = 0;
    for (int i = 0; i < kConfigPageCount; ++i)
        rows[count++] = &kConfigPages[i];
    // Pointers are sorted rather than rows, so the table itself keeps its order.
    std::sort(rows, rows + count,
              [](const ConfigPageRow* a, const ConfigPageRow* b) { return a->nTreeOrder < b->nTreeOrder; });
    // The labels come from the language file as the pages' own titles would; the pages are made later.
    for (int i = 0; i < count; ++i) {
        CConfigPage* page = PageOfSlot(rows[i]->nIndex);
        if (!page)
            continue;
        CString label;
        if (rows[i]->nFixedLabelId) {
            label = TableText(rows[i]->nFixedLabelId);
        } else {
            char title[kLangTitleSize];
            LangDialogTitle(static_cast<int>(rows[i]->nIdd), title);
            label = CString(title);
        }
        InsertPageItem(label, rows[i]->nIndex, page, root);
    }
    m_tree.Expand(root, TVE_EXPAND);
}

CConfigPage* CConfigManage::MakePage(int index)
{
    // A page is created once; later calls return the same one while the panel's window lasts.
    if (CConfigPage* made = GetPage(index))
        return made;
    const ConfigPageRow* row = FindConfigPage(index);
    CConfigPage* page = PageOfSlot(index);
    if (!row || !page || !m_hWnd)
        return nullptr;
    // A dialog made takes the focus to its first control: an operator walking the tree with the keys
    // would lose the tree at each page's first show.
    HWND focus = ::GetFocus();
    if (!page->Create(row->nIdd, this))
        return nullptr;
    // Stored after Create has succeeded, so a page that failed is tried again the next time it is
    // chosen.
    m_pages[index] = page;
    page->ShowWindow(SW_HIDE);
    if (focus && ::IsWindow(focus) && ::GetFocus() != focus)
        ::SetFocus(focus);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    // OnSize places the pages that exist at that moment, so one made later needs the present
    // client size here.
    PlacePage(*page, client.right - client.left, client.bottom - client.top);
    return page;
}

// In an 800 by 600 panel the page covers x 180 to 795 and y 10 to 564, just above the buttons,
// which start at 569.
void CConfigManage::PlacePage(CConfigPage& page, int cx, int cy) { page.MoveWindow(180, 10, cx - 185, cy - 46, TRUE); }

void CConfigManage::InsertPageItem(const CString& label, int index, CConfigPage* page, HTREEITEM parent)
{
    HTREEITEM item = m_tree.InsertItem(label, parent, TVI_LAST);
    // The tree item owns the record, and OnNotify frees it when the item is deleted. A failed
    // insert allocates nothing.
    if (item)
        m_tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(new TreeItemRecord{index, page}));
}

void CConfigManage::ShowPage(int index)
{
    for (CConfigPage* page : m_pages) {
        if (page && page->m_hWnd)
            page->ShowWindow(SW_HIDE);
    }
    CConfigPage* shown = MakePage(index);
    if (shown && shown->m_hWnd) {
        // Moves on just when the page has a window, so Refresh and Set don't act on a page that
        // could not be made.
        m_nCurrent = index;
        shown->ShowWindow(SW_SHOW);
    }
    // The two search pages use the same two buttons for query and download, so the captions are
    // set at each change of page.
    const bool search = index == kPageRecordSearch || index == kPageSnapshotSearch;
    ::SetDlgItemTextW(m_hWnd, IDC_BTN_REFRESH, TableText(search ? IDS_BTN_QUERY : IDS_BTN_REFRESH));
    ::SetDlgItemTextW(m_hWnd, IDC_BTN_SET, TableText(search ? IDS_BTN_DOWNLOAD : IDS_BTN_SET));
}

// Reads the page's blocks one command at a time and then shows them. It returns -1 on every path,
// so the result says nothing about success.
int CConfigManage::RefreshPage(int index, int newSearch)
{
    const ConfigPageRow* row = FindConfigPage(index);
    CConfigPage* page = GetPage(index);
    if (!row || !page)
        return -1;
    // A search asks batch after batch, each once the one before has returned, never from inside it.
    page->BeginRefresh(newSearch);
    // A search batch without an answer (failed, or its wait stopped by the operator) ends the search.
    bool answered = true;
    do {
        for (const PageExchange& get : row->gets) {
            // Command 0 marks an unused table entry, and a negative channel lets the page skip a
            // command. Channel 0 is read without a channel in the frame.
            const int channel = get.nCommand != 0 ? page->ReadChannel(get.nCommand) : -1;
            if (channel < 0)
                continue;
            // A search passes the size of its criteria, because its block goes out; the other
            // commands pass the size of the block to fill.
            const bool search = get.nCommand == kCmdSearchRecords || get.nCommand == kCmdSearchSnapshots;
            const int result = GetDevParam(get.nCommand, page->GetBlock(get.nCommand),
                                           search ? static_cast<int>(sizeof(DeviceSearchCriteria)) : get.nSize, channel);
            if (search && result <= 0)
                answered = false;
        }
    } while (answered && page->NextBatch());
    page->ShowParams();
    return -1;
}

void CConfigManage::ReadAgainAfterChange()
{
    const CConfigPage* shown = GetPage(m_nCurrent);
    for (CConfigPage* page : m_pages) {
        // Hidden pages just forget what they read, and the shown one is read again at once. Search
        // pages are left out of both, so their results stay.
        if (!page || page == shown || page->GetIndex() == kPageRecordSearch ||
            page->GetIndex() == kPageSnapshotSearch)
            continue;
        page->ForgetRead();
    }
    if (m_nCurrent != kPageRecordSearch && m_nCurrent != kPageSnapshotSearch)
        RefreshPage(m_nCurrent, 1);
}

void CConfigManage::OnSet()
{
    const ConfigPageRow* row = FindConfigPage(m_nCurrent);
    CConfigPage* page = GetPage(m_nCurrent);
    // A page whose first set command is 0 has nothing to write.
    if (!row || !page || row->sets[0].nCommand == 0)
        return;
    // If the page refuses its input, nothing is sent at all, not even the commands before the
    // faulty value.
    if (!page->SaveParams())
        return;
    for (const PageExchange& set : row->sets) {
        // The page decides for each command whether it goes out, and its block is fetched after
        // that.
        if (set.nCommand != 0 && page->SaveSet(set.nCommand))
            SetDevParam(set.nCommand, page->GetBlock(set.nCommand), set.nSize);
    }
}

BOOL CConfigManage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_BTN_REFRESH:
            RefreshPage(m_nCurrent, 1);
            return TRUE;
        case IDC_BTN_SET:
            OnSet();
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CConfigManage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_PAGE_TREE) {
        // Either form can arrive, depending on the notification format in use; the fields read
        // here lie at the same place in both.
        if (header->code == TVN_SELCHANGEDW || header->code == TVN_SELCHANGEDA) {
            const NMTREEVIEWW* change = reinterpret_cast<const NMTREEVIEWW*>(lParam);
            // The root was inserted without a record, so selecting it leaves the shown page as it
            // is.
            if (auto* record = reinterpret_cast<TreeItemRecord*>(change->itemNew.lParam))
                ShowPage(record->nIndex);
            *pResult = 0;
            return TRUE;
        }
        if (header->code == TVN_DELETEITEMW || header->code == TVN_DELETEITEMA) {
            const NMTREEVIEWW* gone = reinterpret_cast<const NMTREEVIEWW*>(lParam);
            // Each record is freed here, whether one item is deleted or the whole tree; for the
            // root this deletes null, which does nothing.
            delete reinterpret_cast<TreeItemRecord*>(gone->itemOld.lParam);
            *pResult = 0;
            return TRUE;
        }
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

void CConfigManage::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // A size message can come before OnInitDialog has attached the tree.
    if (m_tree.m_hWnd)
        m_tree.MoveWindow(5, 10, 180, cy - 46, TRUE);
    for (CConfigPage* page : m_pages) {
        if (page && page->m_hWnd)
            PlacePage(*page, cx, cy);
    }
    // At a width of 800 the buttons cover 270 to 370 and 430 to 530, with the 60-pixel gap centred
    // on 400.
    if (HWND refresh = ::GetDlgItem(m_hWnd, IDC_BTN_REFRESH))
        ::MoveWindow(refresh, cx / 2 - 130, cy - 31, 100, 26, TRUE);
    if (HWND set = ::GetDlgItem(m_hWnd, IDC_BTN_SET))
        ::MoveWindow(set, cx / 2 + 30, cy - 31, 100, 26, TRUE);
}

void CConfigManage::OnDestroy()
{
    // Windows go and the slots are cleared, but the page objects stay in m_owned until the panel
    // itself is destroyed.
    for (CConfigPage*& page : m_pages) {
        if (page && page->m_hWnd)
            page->DestroyWindow();
        page = nullptr;
    }
    // Done while the dialog still receives notifications, because the deletions are what free the
    // item records.
    if (m_tree.m_hWnd)
        m_tree.DeleteAllItems();
    CDialog::OnDestroy();
}

void CConfigManage::PostNcDestroy()
{
    // The base class runs first, since no member may be touched after the object deletes itself.
    // With m_bAutoDelete set, the panel must have been made with new.
    CDialog::PostNcDestroy();
    // The panel lives as long as its window: the host's closing ends both.
    if (m_bAutoDelete)
        delete this;
}
