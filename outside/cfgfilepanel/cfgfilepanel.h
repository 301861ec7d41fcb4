#pragma once
#include <windows.h>
#include <string>
#include <vector>

// The panel of a device whose configuration moves as one file: the file's lines are kept as they came,
// its named fields ("key=value" lines) are listed with an edit box each, and Save writes them back.
// Save's flag says who the file is for:
//  0, the shown device: its own field ("device=NUMBER") and the changed fields only; 0 when nothing
//     changed (the file is left as it was). That file becomes the panel's file of changes.
//  1, several devices: "device=*" in place of the device's field, so each device keeps its identity.
//     Into the file of changes the changed fields only (0 when nothing changed), into any other file
//     the whole configuration with the edits.
// So a batch's "changed parameters" file, once its host has named it with a save of flag 0, holds
// only the changes, and its "all parameters" file the whole configuration. Main thread only.
// A text of the ANSI code page in UTF-16.
std::wstring Wide(const std::string& text);

class CCfgFilePanel {
public:
    static constexpr int kWidth = 790;
    static constexpr int kHeight = 470;
    static constexpr int kFirstLabelId = 1000;  // the field's key; its edit box is 1000 further on
    static constexpr int kFirstEditId = 2000;

    static CCfgFilePanel& Instance();
    // A new panel filling the parent, listing the fields of the file at path; its window.
    HWND Display(HWND parent, const wchar_t* path);
    bool IsShown() const { return m_hWnd && ::IsWindow(m_hWnd); }
    int Save(const wchar_t* path, int flag);

private:
    struct Field {
        size_t line;  // its line in the file
        std::string key;
        std::string value;  // as the file had it
        HWND edit;
    };
    std::string Current(const Field& field) const;
    std::string DeviceNumber() const;

    HWND m_hWnd = nullptr;
    std::wstring m_path;
    std::wstring m_changesPath;  // the last file saved with flag 0
    std::vector<std::string> m_lines;
    std::vector<Field> m_fields;
};
