#pragma once
#include <initializer_list>
#include <string>
#include "tempfolder.h"

// A language file whose text for id N is "tN", installed as the current one for the test's length.
class TestLanguage {
public:
    explicit TestLanguage(std::initializer_list<int> ids);
    ~TestLanguage();

private:
    TempFolder m_temp;
};
