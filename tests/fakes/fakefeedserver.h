#pragma once
#include <winsock2.h>
#include <windows.h>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>
#include "fakeservercore.h"

// The subscription endpoint of feedwatch's protocol (outside/feedwatch/README.md): takes the
// subscribe request (type 7, command 1), answers type 7, command 2, records device-list updates
// (command 3), echoes keepalives and pushes status and alarm records as "@@@dc" kind 16 sub-packets.
class CFakeFeedServer {
public:
    struct Subscription {
        std::string session;
        uint32_t kind;
        std::vector<std::string> devices;  // device id texts
        std::vector<uint32_t> keys;
    };

    CFakeFeedServer();
    ~CFakeFeedServer();
    // 0: any free port; a given port lets it stand beside the session fake as one server.
    bool Start(uint16_t port = 0);
    void Stop();
    uint16_t Port() const { return m_listener.Port(); }

    void SetAnswerResult(uint8_t result);
    // Off: keepalives are counted but not echoed (a silent server).
    void SetEcho(bool on);
    // To every connection that has subscribed: data kind 1 (status) or 2 (alarm) and the record.
    void Push(uint32_t dataKind, const std::string& record);
    void PushRaw(const std::string& bytes);
    // Only to the subscriptions of one kind (2 running state, 3 alarms).
    void PushTo(uint32_t subscriptionKind, uint32_t dataKind, const std::string& record);
    // Serves a connection whose subscribe request another server on the same port has read (its
    // header and body), until the peer closes or `stop` is set. Runs on the caller's thread.
    void Take(SOCKET sock, HANDLE stop, const std::string& head, const std::string& body);
    // Closes every open connection (the client must reconnect).
    void DropAll();

    int Subscribed();  // subscribe requests taken so far
    int Updates();     // device-list updates taken
    int Keepalives();
    int Open();  // connections open now
    bool WaitFor(const char* what, int count, uint32_t timeoutMs);
    Subscription Last();
    Subscription LastUpdate();

private:
    void Serve(SOCKET sock);
    void ServeSubscribed(SOCKET sock, HANDLE stop, const Subscription& s);
    static bool ReadSubscription(const std::string& bytes, Subscription& out);
    struct Queued {
        int serial;
        uint32_t kind;  // the subscription kind it is for; 0: every one
        std::string bytes;
    };

    CFakeTcpListener m_listener;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint8_t m_cResult;
    bool m_bEcho;
    int m_nGeneration;
    int m_nSubscribed, m_nUpdates, m_nKeepalives, m_nOpen;
    Subscription m_last, m_lastUpdate;
    std::vector<Queued> m_queue;  // pushes in order
    int m_nSerial;
    // How far each open connection has sent the queue (the last serial it took).
    std::multiset<int> m_sentMarks;
};
