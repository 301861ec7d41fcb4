#pragma once
#include <string>
#include "configpage.h"
#include "devlinkblocks.h"

// The data-centre servers the device connects to. Refresh reads all seven; the page shows the one chosen
// in its list, and the panel's Set writes that one alone once its port and user number check. The
// password is never shown in clear and goes back as read unless the operator types another.
class CPageMidwareDtu : public CConfigPage {
public:
    // An entry's controls as the operator left them (transport -1: none chosen).
    struct EntryInput {
        bool bEnable;
        bool bUpload;
        int nTransport;
        std::string port;
        std::string user;
    };

    CPageMidwareDtu();
    void* GetBlock(uint32_t command) override;
    void ShowParams() override;
    bool SaveParams() override;
    BOOL OnInitDialog() override;

    void ShowEntry(int center);
    // False, with the check's message, when the port or the user number is not 0 to 65535.
    bool SaveEntry();
    // The input into the entry of a data centre (counted from 0), then the port and user checks: 0 when
    // both pass, else the text id of the check that failed; fields taken before it stay taken.
    static int TakeEntry(DataCenterEntry& entry, int center, const EntryInput& input);

    // The data centre chosen, counted from 0.
    int SelectedCenter() const;
    const DevCenterBlock& GetCenterBlock() const { return m_block; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void EnableInputs();

    DevCenterBlock m_block;
    TextField m_password;
};
