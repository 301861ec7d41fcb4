#pragma once
#include <windows.h>
#include <string>
#include <vector>

// The panel of a device whose configuration moves as one file: the file's lines are kept as they came,
// its named fields ("key=value" lines) are listed with an edit box each, and Save writes them back.
// Save's flag: 0 writes the changed fields only (with the device's own field, which names the file's
// device) and answers 0 when nothing changed; 1 does the same, except into the file the panel was shown
// with, which it rewrites whole with the edits. So the batch's "changed parameters" file is refused when
// nothing changed, and its "all parameters" file is the whole configuration. Main thread only.
class CCfgFilePanel {
public:
    static constexpr int kWidth = 790;
    static constexpr int kHeight = 470;
    static constexpr int kFirstLabelId = 1000;  // the field's key; its edit box is 1000 further on
    static constexpr int kFirstEditId = 2000;

    static CCfgFilePanel& Instance();
    // A new panel filling the parent, listing the fields of the file at path; its window.
    HWND Display(HWND parent, const char* path);
    bool IsShown() const { return m_hWnd && ::IsWindow(m_hWnd); }
    int Save(const char* path, int flag);

private:
    struct Field {
        size_t line;  // its line in the file
        std::string key;
        std::string value;  // as the file had it
        HWND edit;
    };
    std::string Current(const Field& field) const;

    HWND m_hWnd = nullptr;
    std::string m_path;
    std::vector<std::string> m_lines;
    std::vector<Field> m_fields;
};
