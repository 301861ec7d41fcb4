// The batch configuration window with its message boxes recorded instead of shown.
#pragma once
#include <string>
#include <vector>
#include "admin/dlgbatchconfig.h"

class BatchProbe : public CDlgBatchConfig {
public:
    using CDlgBatchConfig::CDlgBatchConfig;
    std::vector<std::wstring> alerts;

protected:
    int Alert(const CString& text, int) override
    {
        alerts.push_back(text.GetString());
        return IDOK;
    }
};
