#pragma once
// A drive letter of the test's own, linked to a fresh temporary folder through Wine's mount manager
// (the letter stays until the object goes). Wine's drives are links in the prefix, so DefineDosDevice
// names do not reach files; the mount manager makes the same link winecfg makes.
#include <windows.h>
#include <string>
#include "tempfolder.h"

class CTestDrive {
public:
    // The first letter from 'P' on that no drive uses.
    CTestDrive();
    ~CTestDrive();
    CTestDrive(const CTestDrive&) = delete;
    CTestDrive& operator=(const CTestDrive&) = delete;

    bool IsReady() const { return m_cLetter != 0; }
    wchar_t Letter() const { return m_cLetter; }
    // "P:\" and the like.
    std::wstring Root() const { return std::wstring(1, m_cLetter) + L":\\"; }
    // The letter removed, as a disk's goes when it is unplugged (the prefix's link goes), and linked to
    // the same folder again; true when the root is then gone or there.
    bool Unplug();
    bool Plug();

    // The host's path of a Windows path, for host tools; empty outside Wine.
    static std::string UnixPath(const std::wstring& path);

private:
    static bool Define(wchar_t letter, const std::string& unixFolder);

    TempFolder m_folder;
    wchar_t m_cLetter;
};

// Test trees: folders made with their parents, files of a given size that take no room (sparse), and
// folder times set through the last-write time (Wine reports it as the creation time too).
namespace testtree {
void MakeFolders(const std::wstring& path);
void MakeFile(const std::wstring& path, uint64_t bytes);
// A file of the given size that starts with the recorder's file head, as the recorder writes them.
void MakeRecording(const std::wstring& path, uint64_t bytes);
void SetFolderTime(const std::wstring& path, int year, int month, int day, int hour);
bool Exists(const std::wstring& path);
// Makes `link` a link to the folder `target`: through CreateSymbolicLinkW where the system makes one,
// else (Wine) through the host's ln. False when neither made a link.
bool MakeFolderLink(const std::wstring& link, const std::wstring& target);
// Removes a tree whatever links it holds (the links themselves, never what they lead to), through the
// host's rm under Wine; true when the path is gone.
bool RemoveTreeWithLinks(const std::wstring& path);
}  // namespace testtree
