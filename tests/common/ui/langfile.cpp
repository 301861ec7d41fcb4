#include "langfile.h"
#include <windows.h>
#include "langtable.h"

TestLanguage::TestLanguage(std::initializer_list<int> ids)
{
    std::string text = "[STRING]\r\n";
    for (int id : ids)
        text += std::to_string(id) + "=t" + std::to_string(id) + "\r\n";
    std::wstring path = m_temp.File(L"lang.ini");
    TempFolder::WriteFile(path, text);
    CLangTable::ReleaseInstance();
    CLangTable::GetInstance()->SetLanguageFile(path.c_str());
}

TestLanguage::~TestLanguage() { CLangTable::ReleaseInstance(); }
