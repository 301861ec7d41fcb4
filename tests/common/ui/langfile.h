#pragma once
#include <initializer_list>
#include <string>
#include <utility>
#include "tempfolder.h"

// A language file whose text for id N is "tN", installed as the current one for the test's length.
class TestLanguage {
public:
    explicit TestLanguage(std::initializer_list<int> ids);
    // Besides, texts of their own (formats with places for numbers).
    TestLanguage(std::initializer_list<int> ids, std::initializer_list<std::pair<int, const char*>> texts);
    ~TestLanguage();

private:
    TempFolder m_temp;
};
