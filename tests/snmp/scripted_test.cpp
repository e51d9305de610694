// mibscan, the real program, against a scripted agent on 127.0.0.1:161 and a
// real reqrelayd: the exchange's rules (resend only after a time-out, answers
// that are not awaited waited past, three sends at most), the walkers'
// handling of error-status, the fixed section order, and the command line.
// Waits run under ORVANE_TIME_SCALE=100, so 30 s is 300 ms: far longer than
// a loaded machine keeps the agent thread from answering, and should it
// still happen, the checks fold resends in (withoutResends) wherever a resend
// is not what is tested, and scripts answer by request, not by datagram.
#include <gtest/gtest.h>

#include <set>

#include "orvane/sem.h"
#include "orvane/shm.h"
#include "ovtest.h"
#include "peers.h"

namespace {
const int kScale = 100;
// Resends come at least one scaled wait (300 ms) apart, as the kernel
// stamps their arrival; an early resend would come at once.
const long long kMinResendGapMs = 30000 / kScale * 2 / 3;
const int32_t kFirstId = 1000;

Mib standardMib() {
    Mib m;
    const std::string sys = "1.3.6.1.2.1.1.";
    mibPut(m, sys + "1.0", Str("scripted agent"));
    mibPut(m, sys + "2.0", Oid("1.3.6.1.4.1.9999.1"));
    mibPut(m, sys + "3.0", Ticks(0xfffffff0u));
    mibPut(m, sys + "4.0", Str("ops"));
    mibPut(m, sys + "5.0", Str("box"));
    mibPut(m, sys + "6.0", Str("lab"));
    mibPut(m, sys + "7.0", Int(72));
    const std::string ifE = "1.3.6.1.2.1.2.2.1.";
    mibPut(m, ifE + "1.1", Int(1));
    mibPut(m, ifE + "2.1", Str("eth0"));
    mibPut(m, ifE + "3.1", Int(6));
    const std::string tcp = "1.3.6.1.2.1.6.";
    for (int k = 1; k <= 12; k++) {
        mibPut(m, tcp + std::to_string(k) + ".0", k <= 4 ? Int(k) : k == 9 ? Gauge(9) : Counter(k));
    }
    // The connection table has no rport column (5).
    const std::string conn = tcp + "13.1.";
    const std::string rowA = ".127.0.0.1.199.0.0.0.0.0", rowB = ".127.0.0.1.5000.127.0.0.1.6000";
    mibPut(m, conn + "1" + rowA, Int(2));
    mibPut(m, conn + "1" + rowB, Int(5));
    mibPut(m, conn + "2" + rowA, Addr(127, 0, 0, 1));
    mibPut(m, conn + "2" + rowB, Addr(127, 0, 0, 1));
    mibPut(m, conn + "3" + rowA, Int(199));
    mibPut(m, conn + "3" + rowB, Int(5000));
    mibPut(m, conn + "4" + rowA, Addr(0, 0, 0, 0));
    mibPut(m, conn + "4" + rowB, Addr(127, 0, 0, 1));
    mibPut(m, tcp + "14.0", Counter(14));
    mibPut(m, tcp + "15.0", Counter(15));
    mibPut(m, "1.3.6.1.2.1.7.1.0", Counter(1));
    return m;
}

const std::string kSysOut =
    "\nSYSTEM group\n\n"
    "Descr  scripted agent\nObjectId  1.3.6.1.4.1.9999.1\nUpTime  4294967280\nContact  ops\nName  box\n"
    "Location  lab\nServices  72\n";
const std::string kTcpOut =
    "\nTCP group\n\n"
    "RtoAlgorithm  1\nRtoMin  2\nRtoMax  3\nMaxConn  4\nActiveOpens  5\nPassiveOpens  6\nAttemptFails  7\n"
    "EstabResets  8\nCurrEstab  9\nInSegs  10\nOutSegs  11\nRetransSegs  12\nInErr  14\nOutRsts  15\n";

class Scripted : public OvTempEnv {
protected:
    void SetUp() override {
        OvTempEnv::SetUp();
        relay_ = startReqrelayd(dir(), kFirstId);
        ASSERT_GT(relay_, 0) << ovReadFile(path("reqrelayd.log"));
    }
    void TearDown() override {
        agent_.stop();
        EXPECT_EQ(stopProcess(relay_), 0);
        OvTempEnv::TearDown();
    }
    // Starts the agent: every request answered from the MIB unless the
    // override returns true (having filled `out` with what to send instead).
    void serve(const Mib &mib,
               std::function<bool(int, const SeenRequest &, std::vector<Bytes> &)> override = nullptr) {
        ASSERT_TRUE(agent_.start([mib, override](int n, const SeenRequest &req) {
            std::vector<Bytes> out;
            if (override && override(n, req, out)) {
                return out;
            }
            return std::vector<Bytes>{answerFromMib(mib, req)};
        }));
    }
    OvRunResult mibscan(const std::vector<std::string> &keywords, const std::string &host = "127.0.0.1") {
        std::vector<std::string> argv = {ovBin("mibscan"), host, "public"};
        argv.insert(argv.end(), keywords.begin(), keywords.end());
        return ovRun(argv, "", {"ORVANE_TIME_SCALE=" + std::to_string(kScale)}, 30);
    }
    pid_t relay_ = -1;
    ScriptedAgent agent_;
};

TEST_F(Scripted, RequestIdsComeFromTheSharedCounter) {
    serve(standardMib());
    OvRunResult r = mibscan({"sys"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kSysOut);
    std::vector<SeenRequest> seen = withoutResends(agent_.seen(), kMinResendGapMs);
    ASSERT_EQ(seen.size(), 8u);  // objects 1 to 7 and the GETNEXT that leaves the group
    for (size_t i = 0; i < seen.size(); i++) {
        EXPECT_EQ(seen[i].reqid, kFirstId + static_cast<int32_t>(i));
        EXPECT_EQ(seen[i].kind, i == 0 ? 1 : 2);
    }
    EXPECT_EQ(readCounter(), static_cast<uint32_t>(kFirstId + 8));
}

// A stale answer, a trap and another PDU arrive before the answer: each is
// passed over without a resend, and the trap is printed.
TEST_F(Scripted, AnswersNotAwaitedAreWaitedPast) {
    Bytes trap = Trap("1.3.6.1.4.1.9999", Addr(127, 0, 0, 1), 2, 0, 1234, VarBind("1.3.6.1.2.1.2.2.1.1.3", Int(3)));
    Mib mib = standardMib();
    serve(mib, [&](int n, const SeenRequest &req, std::vector<Bytes> &out) {
        if (n != 0) {
            return false;
        }
        out = {Response(req.reqid - 1, VarBind("1.3.6.1.2.1.1.1.0", Str("stale"))), trap,
               Message(0xA0, req.reqid, 0, 0, VarBind("1.3.6.1.2.1.1.1.0", Null())), answerFromMib(mib, req)};
        return true;
    });
    OvRunResult r = mibscan({"sys"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "\nSYSTEM group\n\ntrap received from [1.3.6.1.4.1.9999] 127.0.0.1:  (2,3) time stamp=1234\n" +
                         kSysOut.substr(strlen("\nSYSTEM group\n\n")));
    EXPECT_EQ(r.err, "parse_SNMP_packet:  corrupted packet\n");
    // No resend but after a whole wait (withoutResends checks that).
    EXPECT_EQ(withoutResends(agent_.seen(), kMinResendGapMs).size(), 8u);
}

TEST_F(Scripted, ResendOnlyAfterATimeOut) {
    serve(standardMib(), [](int n, const SeenRequest &, std::vector<Bytes> &out) {
        out.clear();
        return n == 0;  // the first datagram goes unanswered
    });
    OvRunResult r = mibscan({"sys"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kSysOut);
    std::vector<SeenRequest> seen = agent_.seen();
    ASSERT_GE(seen.size(), 9u);
    EXPECT_EQ(seen[0].reqid, seen[1].reqid);  // the unanswered one, sent again
    EXPECT_EQ(withoutResends(seen, kMinResendGapMs).size(), 8u);
}

TEST_F(Scripted, NoAnswerAfterThreeSends) {
    serve(standardMib(), [](int, const SeenRequest &, std::vector<Bytes> &out) {
        out.clear();
        return true;
    });
    OvRunResult r = mibscan({"sys", "tcp"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "\nSYSTEM group\n\n");
    EXPECT_EQ(r.err, "could not receive response\n");
    std::vector<SeenRequest> seen = agent_.seen();
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(withoutResends(seen, kMinResendGapMs).size(), 1u);
}

TEST_F(Scripted, UndecodableAnswerEndsTheRun) {
    Bytes big = Response(kFirstId, VarBind("1.3.6.1.2.1.1.1.0", Str(std::string(1400, 'x'))));
    struct {
        const char *title;
        Bytes datagram;
        const char *errStart;
    } cases[] = {
        {"garbage", S("\x01\x02\x03"), "parse_SNMP_packet: cannot parse packet (ps2pe)\n\t"},
        {"oversized", big, "parse_SNMP_packet: cannot parse packet (ps2pe)\n\t"},
        {"negative length", {0x30, 0x84, 0xff, 0xff, 0xff, 0xff, 0x02, 0x01, 0x00}, "parse_SNMP_packet: cannot parse packet (ps2pe)\n\t"},
        {"wrongly nested", T(0x30, cat({Int(0), Int(0), Str("public")})), "[UNIV 16] {"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.title);
        Bytes d = c.datagram;
        ScriptedAgent agent;
        ASSERT_TRUE(agent.start([d](int, const SeenRequest &) { return std::vector<Bytes>{d}; }));
        OvRunResult r = mibscan({"sys"});
        agent.stop();
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.rfind(c.errStart, 0), 0u) << r.err;
        EXPECT_NE(r.err.find("could not receive response\n"), std::string::npos);
    }
}

TEST_F(Scripted, GroupWalkErrorStatus) {
    Mib noFirst = standardMib();
    noFirst.erase({1, 3, 6, 1, 2, 1, 1, 1, 0});
    serve(noFirst, [](int, const SeenRequest &req, std::vector<Bytes> &out) {
        if (req.reqid != kFirstId + 1) {
            return false;
        }
        out = {Response(req.reqid, VarBind(req.names[0], Null()), 4, 1)};  // readOnly for object 2
        return true;
    });
    OvRunResult r = mibscan({"sys"});
    EXPECT_EQ(r.exitCode, 0);
    // Object 1 is missing (noSuchName, silent), object 2 fails (reported),
    // the walk goes on with object 3.
    EXPECT_EQ(r.out, "\nSYSTEM group\n\nUpTime  4294967280\nContact  ops\nName  box\nLocation  lab\nServices  72\n");
    EXPECT_EQ(r.err, "Read only: ");
    std::vector<SeenRequest> seen = withoutResends(agent_.seen(), kMinResendGapMs);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[2].names, std::vector<std::string>{"1.3.6.1.2.1.1.3.0"});
    EXPECT_EQ(seen[2].kind, 1);
}

TEST_F(Scripted, GroupProbingStopsAtTheLastObject) {
    serve(Mib{});
    OvRunResult r = mibscan({"sys"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "\nSYSTEM group\n\n");
    EXPECT_EQ(withoutResends(agent_.seen(), kMinResendGapMs).size(), 7u);
}

TEST_F(Scripted, TableWalkErrorStatusEndsOnlyTheTable) {
    serve(standardMib(), [](int, const SeenRequest &req, std::vector<Bytes> &out) {
        if (req.reqid != kFirstId) {
            return false;
        }
        out = {Response(req.reqid, {}, 5, 0)};
        return true;
    });
    OvRunResult r = mibscan({"sys", "iftab"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "\nInterface table\n" + kSysOut);
    EXPECT_EQ(r.err, "Unknown\n");
}

// Every binding of a request answered with the name `rename` makes of it.
Bytes answerRenamed(const SeenRequest &req, const std::function<std::string(const std::string &)> &rename) {
    Bytes binds;
    for (const std::string &name : req.names) {
        binds = cat({binds, VarBind(rename(name), Int(0))});
    }
    return Response(req.reqid, binds);
}

// An agent whose answers repeat the names asked, or go back, would keep a walk
// going for ever: the table or group ends there, after what came before.
TEST_F(Scripted, WalksEndWhereAnswersStopAdvancing) {
    const std::string ifE = "1.3.6.1.2.1.2.2.1.", sys = "1.3.6.1.2.1.1.", tcp = "1.3.6.1.2.1.6.";
    const std::string ifRow = "\nInterface table\n\nIndex  1\nDescr  eth0\nType  6";
    const std::string sys2 = "\nSYSTEM group\n\nDescr  scripted agent\nObjectId  1.3.6.1.4.1.9999.1\n";
    const auto same = [](const std::string &n) { return n; };
    // A column goes back to its start from row 1, and forward again from there.
    const auto columnBack = [](const std::string &n) { return n.substr(0, n.rfind('.')); };
    const auto sysBack = [sys](const std::string &) { return sys + "1.0"; };
    struct {
        const char *title;
        std::vector<std::string> keywords;
        int kind;           // requests of this kind are renamed ...
        std::string after;  // ... once they ask for this name or one after it
        std::function<std::string(const std::string &)> rename;
        std::string out;
    } const cases[] = {
        {"table, names repeated", {"iftab"}, 2, ifE + "1.1", same, ifRow},
        {"table, names going back", {"iftab"}, 2, ifE + "1.1", columnBack, ifRow},
        {"table, nothing advances", {"iftab"}, 2, ifE + "1", same, "\nInterface table\n"},
        {"group, name repeated", {"sys"}, 2, sys + "2.0", same, sys2},
        {"group, name going back", {"sys"}, 2, sys + "2.0", sysBack, sys2},
        {"group, GET after a table answered inside it", {"tcp"}, 1, tcp + "14.0",
         [tcp](const std::string &) { return tcp + "13.1.1.127.0.0.1.199.0.0.0.0.0"; },
         kTcpOut.substr(0, kTcpOut.find("InErr"))},
    };
    const Mib mib = standardMib();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        ScriptedAgent agent;
        ASSERT_TRUE(agent.start([&](int, const SeenRequest &req) {
            const bool renamed = req.kind == c.kind && !req.names.empty() &&
                                 mibCompare(req.names[0], c.after) >= 0;
            return std::vector<Bytes>{renamed ? answerRenamed(req, c.rename) : answerFromMib(mib, req)};
        }));
        OvRunResult r = mibscan(c.keywords);
        agent.stop();
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, c.out.size() + 64), c.out);  // a walk gone on prints much
        EXPECT_EQ(r.err, "");
    }
}

// An agent whose answers to version-1 requests carry SNMPv2 exceptions where
// its view ends (after a table, before a group, inside a table) gives the
// report that the same agent answering noSuchName gives, each of the three
// ways, and every later section still runs.
TEST_F(Scripted, ExceptionsEndTheViewAsNoSuchNameDoes) {
    const std::vector<std::string> keywords = {"tcptab", "iftab", "sys", "tcp", "udp", "conf"};
    const struct {
        const char *title;
        std::string last;  // the last name of the view
    } views[] = {
        {"after a table", "1.3.6.1.2.1.6.13.1.4.127.0.0.1.5000.127.0.0.1.6000"},
        {"before a group", "1.3.6.1.2.1.2.2.1.3.1"},
        {"inside a table", "1.3.6.1.2.1.2.2.1.2.1"},
    };
    for (const auto &v : views) {
        Mib mib = standardMib();
        mibEndViewAfter(mib, v.last);
        OvRunResult want;
        {
            ScriptedAgent noSuchName;
            ASSERT_TRUE(noSuchName.start([&](int, const SeenRequest &req) {
                return std::vector<Bytes>{answerFromMib(mib, req)};
            }));
            want = mibscan(keywords);
        }
        EXPECT_EQ(want.exitCode, 0) << v.title << ": " << want.err;
        EXPECT_NE(want.out.find("Software:\n Index Descr Time of Installation\n"), std::string::npos) << want.out;
        for (int which = 0; which < 3; which++) {
            SCOPED_TRACE(std::string(v.title) + ", exception " + std::to_string(which));
            ScriptedAgent agent;
            ASSERT_TRUE(agent.start([&](int, const SeenRequest &req) {
                return std::vector<Bytes>{answerFromMib(mib, req, which)};
            }));
            OvRunResult r = mibscan(keywords);
            agent.stop();
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.out, want.out);
            EXPECT_EQ(r.err, want.err);
        }
    }
}

TEST_F(Scripted, TablesAndTheFixedSectionOrder) {
    serve(standardMib());
    OvRunResult r = mibscan({"conf", "tcp", "iftab", "tcptab", "sys", "iproute", "tcp"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              "\nIP routing table\n"
              "\nTCP connection table\n  state     l_addr    lport    r_addr       rport\n"
              "    2       127.0.0.1  199         0.0.0.0\n"
              "    5       127.0.0.1 5000       127.0.0.1\n"
              "\nInterface table\n\nIndex  1\nDescr  eth0\nType  6" +
                  kSysOut + kTcpOut +
                  "\nMachine configuration group\nMachine Type \nMemory \n"
                  "\nAdapters:\n Index Type Description Slot\n"
                  "Fixed disks:\n Index Type   Drive Size\n"
                  "Software:\n Index Descr Time of Installation\n");
    // The agent has nothing after the tcp group's end: each conf table's
    // first GETNEXT is answered noSuchName.
    EXPECT_EQ(r.err, "No such name\nNo such name\nNo such name\n");

    OvRunResult twice = mibscan({"sys", "tcp", "sys"});
    OvRunResult reversed = mibscan({"tcp", "sys"});
    EXPECT_EQ(twice.out, kSysOut + kTcpOut);
    EXPECT_EQ(reversed.out, kSysOut + kTcpOut);
    // However often a keyword is named (its flag is 16 bits), it runs once.
    OvRunResult many = mibscan(std::vector<std::string>(65536, "sys"));
    EXPECT_EQ(many.exitCode, 0) << many.err;
    EXPECT_EQ(many.out, kSysOut);
}

TEST_F(Scripted, CommandLineAndStartUpFailures) {
    serve(standardMib());
    OvRunResult usage = ovRun({ovBin("mibscan"), "127.0.0.1", "public"});
    EXPECT_EQ(usage.exitCode, 1);
    EXPECT_EQ(usage.out.rfind("usage:  " + ovBin("mibscan") +
                                  " host community [sys][ip][icmp][udp][tcp][tcptab][udptab][iproute]\n"
                                  "                           [ipaddr][arptab][iftab][mediatab]\n"
                                  "sys     - get system group MIB variables\n",
                              0),
              0u);
    EXPECT_NE(usage.out.find("\nmediatab- get net to media table\n"), std::string::npos);
    EXPECT_EQ(std::count(usage.out.begin(), usage.out.end(), '\n'), 14);

    // Help and version stand alone and name the command, not its path.
    for (const char *help : {"-h", "--help"}) {
        OvRunResult h = ovRun({ovBin("mibscan"), help});
        EXPECT_EQ(h.exitCode, 0) << help;
        EXPECT_EQ(h.err, "");
        EXPECT_EQ(h.out, "usage:  mibscan" + usage.out.substr(usage.out.find(" host community")) +
                             "See mibscan(1) for the report, the peers it needs and the exit codes.\n");
    }
    OvRunResult version = ovRun({ovBin("mibscan"), "--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("mibscan (Orvane network kit) ", 0), 0u) << version.out;
    // Anywhere else they are words of the report's command line.
    EXPECT_EQ(ovRun({ovBin("mibscan"), "--help", "public"}).out, usage.out);
    OvRunResult asKeyword = mibscan({"sys", "--help"});
    EXPECT_EQ(asKeyword.exitCode, 1);
    EXPECT_EQ(asKeyword.out, usage.out);

    OvRunResult bad = mibscan({"sys", "SYS"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.out, usage.out);  // an unknown keyword, even after valid ones

    OvRunResult host = mibscan({"sys"}, "1.2.3abc");
    EXPECT_EQ(host.exitCode, 1);
    EXPECT_EQ(host.err, "unknown host:  1.2.3abc\n");
    EXPECT_TRUE(agent_.seen().empty());

    // Without reqrelayd's objects the run stops before anything is sent.
    EXPECT_EQ(stopProcess(relay_), 0);
    relay_ = -1;
    void *base = nullptr;
    EXPECT_NE(ovShmOpen("\\SHAREMEM\\SNMPREQ", &base, nullptr), OV_OK);
    OvHsem sem = 0;
    EXPECT_NE(ovMutexOpen("\\SEM\\SNMP\\REQ", &sem), OV_OK);
    OvRunResult none = mibscan({"sys"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "Could not allocate shared segment - reqrelayd not running\n");
    // The segment without the semaphore.
    ASSERT_EQ(ovShmCreate("\\SHAREMEM\\SNMPREQ", 16, &base), OV_OK);
    OvRunResult noSem = mibscan({"sys"});
    EXPECT_EQ(noSem.exitCode, 1);
    EXPECT_EQ(noSem.out, "Could not create a snmp_req semaphore\n");
    EXPECT_TRUE(agent_.seen().empty());
    ovShmClose(base);
    ovShmRemove("\\SHAREMEM\\SNMPREQ");
    relay_ = startReqrelayd(dir(), 1);
}
}  // namespace
