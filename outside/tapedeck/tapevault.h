#pragma once
#include <windows.h>
#include <string>
#include <vector>

// tapedeck's link to the recording-disk manager vaultkeep.dll, loaded by name from the program's
// folder: which drive a recording goes to, how many recordings each drive takes, and its disk dialog.
// Loaded once and kept for the process: a dialog or a writer thread may still be inside it when the
// component is uninitialised. Every call may come from any thread.
class CTapeVault {
public:
    // Loads (once) and initialises the manager for the program's recordings; false with the reason
    // in *failure when the library or one of its functions is missing.
    static bool Open(const std::wstring& language, std::string* failure);
    // Ends the manager; the drive counts start again from 0 at the next Open.
    static void Close();
    static void SetLanguage(const std::wstring& language);
    // A drive for a new recording, preferring the last one chosen; 0 when none has room or the
    // manager is not open.
    static wchar_t ChooseDrive();
    // One recording more (+1) or less (-1) on the drive, told to the manager.
    static void CountUse(wchar_t letter, int delta);
    // The drives of the manager's table, in letter order.
    static std::vector<wchar_t> Drives();
    // Runs the disk-management dialog modally on the calling thread; false when it could not.
    static bool ManageDisks();
};
