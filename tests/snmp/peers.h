// Peers of mibscan for the tests: processes started and stopped by pid
// (reqrelayd, snmpd), and a scripted SNMPv1 agent on 127.0.0.1:161 that runs
// in a thread of the test. Tests that use port 161 run in a network
// namespace of their own (tests/tools/netns_run.sh).
#pragma once
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tlv.h"

// Starts argv with stdout and stderr into logPath; the pid, or -1.
pid_t spawnLogged(const std::vector<std::string> &argv, const std::string &logPath,
                  const std::vector<std::string> &env = {});
// SIGTERM, then waits at most timeoutMs (SIGKILL after that); the exit code,
// or 128+signal, or -1.
int stopProcess(pid_t pid, int timeoutMs = 5000);

// reqrelayd with the given first id; waits (bounded) until its objects exist.
pid_t startReqrelayd(const std::string &dir, int32_t firstId);
// snmpd on udp:127.0.0.1:161 with a configuration of its own in dir (public
// community, everything readable, the machine-configuration objects of
// conf_pass.sh); waits (bounded) until it answers. -1 on failure.
pid_t startSnmpd(const std::string &dir, const std::string &extraConf = "");

// Reads the request-id counter of the runtime directory in force.
uint32_t readCounter();

// One request as the scripted agent saw it.
struct SeenRequest {
    long long atMs;                  // arrival as the kernel stamped it, milliseconds:
                                     // not delayed by the agent thread's turn to run
    int kind;                        // 1 GET, 2 GETNEXT, other PDU numbers as decoded
    int32_t reqid;
    std::vector<std::string> names;  // dotted names asked for
};

// A value of the scripted agent's MIB: the whole encoded ObjectSyntax.
using Mib = std::map<std::vector<uint32_t>, Bytes>;
void mibPut(Mib &mib, const std::string &name, const Bytes &value);
// Ends the MIB's view at `last`: every object after it is dropped.
void mibEndViewAfter(Mib &mib, const std::string &last);
// Orders two dotted names arc by arc, as a MIB does: negative, 0, positive.
int mibCompare(const std::string &a, const std::string &b);

// The requests as the program made them: a resend (the same request-id
// again) is folded into the request it repeats. Each resend is checked to
// have come a whole scaled wait (at least minGapMs) after the send before
// it: a loaded machine may make the program resend, never resend early.
std::vector<SeenRequest> withoutResends(const std::vector<SeenRequest> &seen, long long minGapMs);

// Answers a request from the MIB with SNMPv1 rules: GET needs an exact
// name, GETNEXT the next name; the first binding that has none gives
// noSuchName with its index and the request's bindings echoed. With an
// exception (0 noSuchObject, 1 noSuchInstance, 2 endOfMibView) it answers as
// an agent that speaks SNMPv2 as well may: every binding that has none
// carries that exception under the name asked, and the status stays 0.
Bytes answerFromMib(const Mib &mib, const SeenRequest &req, int exception = -1);

class ScriptedAgent {
public:
    // Given the n-th request (counting from 0), returns the datagrams to send
    // back, in order (none: the request is dropped).
    using Script = std::function<std::vector<Bytes>(int n, const SeenRequest &req)>;
    ~ScriptedAgent() { stop(); }
    bool start(Script script);
    void stop();
    std::vector<SeenRequest> seen();

private:
    void run();
    int sock_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mu_;
    std::vector<SeenRequest> seen_;
    Script script_;
};
