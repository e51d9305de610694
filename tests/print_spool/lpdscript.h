// A scripted LPD server for the print tests: it listens on a loopback port
// in threads of the test, answers the "receive a printer job" exchange of
// RFC 1179 the way its mode says (at a set pace of answers and rate of
// reading, if asked), and keeps every job it acknowledged whole
// (control file and data file), in the order they ended.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

enum class LpdMode {
    Accept,         // acknowledges every step
    RefuseQueue,    // answers the queue command with 1
    Junk,           // acknowledges queue and control file, answers the data file with 'j'
    CloseEarly,     // closes the connection after the queue command, without a word
    CloseAfterData, // takes the whole data file, then closes without its acknowledgement
    Slow,           // like Accept, each answer after paceMs
    HeldNumber,     // refuses a control file whose job number it had before (as a server still holding it)
    Random          // one of Accept (most), RefuseQueue, Junk, CloseEarly, CloseAfterData per connection
};

struct LpdJob {
    std::string control;    // the control file, without its final NUL
    std::string data;       // the data file
};

class ScriptedLpd {
public:
    // readRate: octets per second at which data files are read (0: as fast
    // as they come), with a small receive buffer so the sender feels it.
    explicit ScriptedLpd(LpdMode mode, int paceMs = 0, unsigned seed = 1, size_t readRate = 0);
    ~ScriptedLpd();
    ScriptedLpd(const ScriptedLpd &) = delete;
    ScriptedLpd &operator=(const ScriptedLpd &) = delete;

    // "127.0.0.1:port", for a port's Server setting.
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    std::vector<LpdJob> jobs();
    void setMode(LpdMode mode) { mode_ = mode; }
    int connections() const { return connections_.load(); }

private:
    void acceptLoop();
    void serve(int fd);
    LpdMode pick();
    // HeldNumber: whether a control file command names a number not seen before.
    bool freshNumber(const std::string &line);

    int listen_ = -1;
    int port_ = 0;
    int paceMs_;
    unsigned seed_;
    size_t readRate_;
    std::atomic<LpdMode> mode_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::mutex lock_;
    std::vector<LpdJob> jobs_;
    std::vector<std::string> numbers_;  // HeldNumber: the job numbers it has seen
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};
