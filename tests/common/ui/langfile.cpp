/*
 * Writes numbered texts to an ini file in a temporary folder and makes it the language of the
 * shared table while the object lives. The table is released before the file is set and again at
 * the end, so no texts carry over between tests.
 */
#include "langfile.h"
#include <windows.h>
#include "langtable.h"

TestLanguage::TestLanguage(std::initializer_list<int> ids) : TestLanguage(ids, {}) {}

TestLanguage::TestLanguage(std::initializer_list<int> ids, std::initializer_list<std::pair<int, const char*>> texts)
{
    std::string text = "[STRING]\r\n";
    for (const auto& own : texts)
        text += std::to_string(own.first) + "=" + own.second + "\r\n";
    for (int id : ids)
        text += std::to_string(id) + "=t" + std::to_string(id) + "\r\n";
    std::wstring path = m_temp.File(L"lang.ini");
    TempFolder::WriteFile(path, text);
    CLangTable::ReleaseInstance();
    CLangTable::GetInstance()->SetLanguageFile(path.c_str());
}

TestLanguage::~TestLanguage() { CLangTable::ReleaseInstance(); }
