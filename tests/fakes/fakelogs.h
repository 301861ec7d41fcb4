#pragma once
#include <windows.h>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>
#include "fakefleet.h"

// The platform's logs the report queries read: the alarm log, the user-operation log and the
// transparent-data and voltage log. The history is made from a seed of (vehicle or user, day), so the
// same query gives the same rows; what happens in this run (logins, the ticker's alarms) is added to
// it. Records are written byte by byte from the row tables. Also the user list (6/52).
class CFakeLogs {
public:
    static constexpr uint16_t kAlarmCommand = 3, kUserLogCommand = 14, kTransparentCommand = 11;
    static constexpr uint32_t kAlarmKind = 4, kUserLogKind = 5, kTransparentKind = 18;
    static constexpr uint32_t kAlarmCountKind = 20, kUserLogCountKind = 21, kTransparentCountKind = 22;
    static constexpr size_t kAlarmBytes = 748, kUserLogBytes = 1144, kTransparentHead = 60;
    // The most data one row can carry: a sub-packet holds 10240 bytes, less its two headers and the row's head.
    static constexpr size_t kMostData = 10240 - 16 - kTransparentHead;

    struct User {
        uint32_t nId;
        std::string name;  // ANSI (GBK) bytes
    };
    // The operator (id 1) and five more, one with a GBK name.
    static std::vector<User> Users(const std::string& operatorName);
    // The 6/52 answer body: count, 16 zero bytes, 68-byte records (id, name [64]).
    static std::string UserListBody(const std::string& operatorName);

    struct Query {
        uint16_t command = 0;              // 3 alarms, 14 user log, 11 transparent data
        std::vector<std::string> devices;  // alarms and transparent data
        std::vector<uint32_t> users;       // user log
        std::vector<uint32_t> types;       // alarm types; none: every type
        uint32_t flag = 0;                 // transparent data: 0 raw data, 1 voltage texts
        SYSTEMTIME begin{}, end{};
        uint32_t start = 0, count = 0;  // the page: first row and most rows (0: all)
    };
    // The request (header included) read field by field; false with `why` when it is shorter than its
    // counts say.
    static bool ReadQuery(uint16_t command, const std::string& request, Query& query, std::string& why);
    // "alarm log of 3 devices, 0 types, from 2026-12-14 00:00:00 to 2026-12-14 23:59:59, start row 21,
    // row count 21": what the log says of a query.
    static std::string Describe(const Query& query);

    struct Row {
        int64_t seconds;  // since 2000-01-01, local time
        std::string id;   // device number, or the user id as text
        int16_t type;     // alarm type; 0 for the other logs
        std::string record;
    };
    // The user log's operations as a server writes them: family, sub-type, device, four parameters.
    static std::string UserLogRecord(uint32_t user, uint32_t family, uint32_t subType, const std::string& device,
                                     const std::string& p1, const std::string& p2, const std::string& p3,
                                     const std::string& p4, uint32_t packedTime);
    // A transparent-data row: device number at 4, SYSTEMTIME at 40, length at 56, data from 60.
    static std::string TransparentRecord(const std::string& device, int64_t seconds, const std::string& data,
                                         uint32_t length);

    // "Today": the last day with history (0: the clock's, whose history then ends now).
    void SetToday(int year, int month, int day);
    // Rows of this run, kept beside the history.
    void AddAlarm(const std::string& idno, int16_t type, const std::string& record);
    void AddUserLog(uint32_t user, const std::string& record);
    // Every matching row in time order, then cut to the page; `total` the rows before the cut.
    std::vector<std::string> Answer(const CFakeFleet& fleet, const Query& query, size_t& total);
    // Rows a hostile server sends: text fields without terminators, data lengths of 0x7FFFFFFF.
    void SetHostile(bool hostile);
    bool Hostile();
    // The alarm texts as a platform whose device texts are UTF-8 keeps them (else GBK).
    void SetUtf8(bool utf8);

    // Seconds since 2000-01-01 of a packed time.
    static int64_t Seconds(uint32_t packedTime);

private:
    std::vector<Row> History(const CFakeFleet& fleet, const Query& query, int64_t last, bool utf8) const;
    static bool Wanted(const Query& query, const Row& row);
    void Spoil(uint16_t command, std::string& record) const;

    std::mutex m_mutex;
    int m_year = 0, m_month = 0, m_day = 0;
    bool m_bHostile = false;
    bool m_bUtf8 = false;
    std::vector<Row> m_alarms, m_userLog;  // this run's, capped
};
