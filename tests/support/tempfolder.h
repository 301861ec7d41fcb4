#pragma once
#include <string>

// A fresh folder under the temporary folder, removed with its content at the end of the scope.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // With a trailing backslash.
    const std::wstring& Path() const { return m_path; }
    std::string PathA() const;
    std::wstring File(const std::wstring& name) const { return m_path + name; }

    static void WriteFile(const std::wstring& path, const std::string& bytes);
    static std::string ReadFile(const std::wstring& path);
    static std::string ReadFile(const char* path);
    static void RemoveTree(const std::wstring& folder);
    // Every file below the folder (a trailing backslash), sub-folders in brackets, for a failure's message.
    static std::string Listing(const std::wstring& folder);

private:
    std::wstring m_path;
};
