#pragma once
#include <memory>
#include "configpage.h"

// The page object of a slot of the page table, its window not yet made; null for a slot without a page.
std::unique_ptr<CConfigPage> MakeConfigPage(int slot);
