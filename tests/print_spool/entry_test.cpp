// The driver's entry points that need no relay daemon: the enumeration
// layout with real buffers, MAXPORTS and its bounds, install and remove,
// the settings dialog's answer, query and icon, and the hand-off helpers.
#include <string.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "handoff.h"
#include "orvane/profile.h"
#include "orvane/spooler.h"
#include "orvane/shm.h"
#include "orvane/windowuser.h"
#include "spbui.h"
#include "spoolbridge.h"
#include "spoolfix.h"

namespace {
class EntryTest : public SpoolFixture {};

void setMaxPorts(long n) {
    ASSERT_EQ(ovProfileWriteInt(OV_PROFILE_SYSTEM, "SPOOLBRIDGE", "MAXPORTS", n), OV_OK);
}

struct EnumResult {
    OvRc rc;
    uint32_t returned, total, needed;
};

EnumResult enumerate(const OvSplDriver &drv, uint8_t *buf, uint32_t size) {
    EnumResult r{};
    r.returned = r.total = r.needed = 0xDEAD;
    r.rc = drv.enumPort(0, buf, size, &r.returned, &r.total, &r.needed);
    return r;
}

std::string textAt(const uint8_t *buf, uint32_t off) {
    return reinterpret_cast<const char *>(buf + off);
}

OvSplPortName record(const uint8_t *buf, uint32_t i) {
    OvSplPortName rec;
    memcpy(&rec, buf + 8 * i, sizeof rec);
    return rec;
}

TEST_F(EntryTest, EnumerationBuffersOfDefaultPorts) {
    struct Case {
        uint32_t size;
        OvRc rc;
        uint32_t returned;
    };
    const Case cases[] = {{192, OV_OK, 8}, {100, OV_ERROR_MORE_DATA, 4}, {0, OV_ERROR_MORE_DATA, 0},
                          {191, OV_ERROR_MORE_DATA, 7}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        uint8_t buf[256];
        memset(buf, 0xA5, sizeof buf);
        EnumResult r = enumerate(drv, c.size > 0 ? buf : nullptr, c.size);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.returned, c.returned);
        EXPECT_EQ(r.total, 8u);
        EXPECT_EQ(r.needed, 192u);
        // Nothing past the buffer's end is written.
        for (uint32_t i = c.size; i < sizeof buf; ++i) {
            ASSERT_EQ(buf[i], 0xA5) << i;
        }
        if (c.returned == 0) {
            continue;
        }
        // Port 0's texts end at the buffer's last octet.
        OvSplPortName first = record(buf, 0);
        EXPECT_EQ(textAt(buf, first.name), "\\PIPE\\LPD0");
        EXPECT_EQ(textAt(buf, first.description), "LPD0");
        EXPECT_EQ(first.name, c.size - 16);
        EXPECT_EQ(first.description, c.size - 5);
        for (uint32_t i = 1; i < c.returned; ++i) {
            OvSplPortName rec = record(buf, i);
            EXPECT_EQ(textAt(buf, rec.name), "\\PIPE\\LPD" + std::to_string(i));
            EXPECT_EQ(textAt(buf, rec.description), "LPD" + std::to_string(i));
            EXPECT_EQ(rec.description + 5, record(buf, i - 1).name);  // right below the port before
        }
        // The space between the last record and the lowest text is untouched.
        uint32_t lowest = record(buf, c.returned - 1).name;
        for (uint32_t i = 8 * c.returned; i < lowest; ++i) {
            ASSERT_EQ(buf[i], 0xA5) << i;
        }
    }
}

TEST_F(EntryTest, MaxPortsSetsAndBoundsThePorts) {
    struct Case {
        long maxPorts;
        uint32_t total, needed;
        const char *last;
    };
    // Up to 10 ports take 24 octets each, two-digit ones 26, and the
    // names stop at \PIPE\LPD99 whatever MAXPORTS says.
    const Case cases[] = {{0, 0, 0, nullptr},
                          {12, 12, 10 * 24 + 2 * 26, "\\PIPE\\LPD11"},
                          {-4, 0, 0, nullptr},
                          {100, 100, 10 * 24 + 90 * 26, "\\PIPE\\LPD99"},
                          {5000, 100, 10 * 24 + 90 * 26, "\\PIPE\\LPD99"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.maxPorts);
        setMaxPorts(c.maxPorts);
        EXPECT_EQ(SpbPortCount(), c.total);
        std::vector<uint8_t> buf(4096, 0xA5);
        EnumResult r = enumerate(drv, buf.data(), c.needed);
        EXPECT_EQ(r.rc, OV_OK);
        EXPECT_EQ(r.returned, c.total);
        EXPECT_EQ(r.total, c.total);
        EXPECT_EQ(r.needed, c.needed);
        if (c.last != nullptr) {
            EXPECT_EQ(textAt(buf.data(), record(buf.data(), c.total - 1).name), c.last);
            EXPECT_EQ(record(buf.data(), c.total - 1).name, 8 * c.total);  // records and texts meet
        }
        EXPECT_EQ(buf[c.needed], 0xA5);
    }
}

TEST_F(EntryTest, EnumerationThroughTheSpoolerGrowsItsBuffer) {
    setMaxPorts(12);
    uint8_t *buf = nullptr;
    uint32_t size = 0, count = 0;
    ASSERT_EQ(ovSplEnumPorts(&drv, &buf, &size, &count), OV_OK);
    EXPECT_EQ(count, 12u);
    EXPECT_EQ(size, 292u);
    EXPECT_STREQ(ovSplEnumName(buf, size, 11), "\\PIPE\\LPD11");
    EXPECT_STREQ(ovSplEnumDescription(buf, size, 11), "LPD11");
    EXPECT_EQ(ovSplEnumName(buf, size, 12), nullptr);
    free(buf);
    OvRunResult r = ovRun({ovBin("orvane-spooler"), "list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\\PIPE\\LPD11\tLPD11\n12 ports, 292 octets\n"), std::string::npos) << r.out;
}

TEST_F(EntryTest, InstallRemoveQueryAndIcon) {
    OvRunResult r = ovRun({ovBin("orvane-spooler"), "install", "\\PIPE\\LPD3"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "SPLPDINSTALLPORT \\PIPE\\LPD3: 0\n");
    // The spooler finds the port's driver through the profile from now on.
    char module[64];
    EXPECT_EQ(ovSplPortDriver("\\PIPE\\LPD3", module, sizeof module), OV_OK);
    EXPECT_STREQ(module, "SPOOLBRIDGE");
    EXPECT_EQ(drv.installPort(0, "\\PIPE\\LPD1234567"), OV_ERROR_INVALID_PARAMETER);  // name too long

    uint8_t buf[16];
    memset(buf, 0x5A, sizeof buf);
    EXPECT_EQ(drv.queryPort(0, "\\PIPE\\LPD3", buf, sizeof buf, 1), OV_OK);
    for (uint8_t b : buf) {
        EXPECT_EQ(b, 0x5A);
    }
    uint32_t icon = 0;
    EXPECT_TRUE(drv.getPortIcon(0, &icon));
    EXPECT_EQ(icon, 1u);

    r = ovRun({ovBin("orvane-spooler"), "remove", "\\PIPE\\LPD3"});
    EXPECT_EQ(r.out, "SPLPDREMOVEPORT \\PIPE\\LPD3: 0\n");
    size_t size = 0;
    EXPECT_EQ(ovProfileQuerySize(OV_PROFILE_SYSTEM, "PM_\\PIPE\\LPD3", nullptr, &size), OV_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(drv.removePort(0, "\\PIPE\\LPD3"), OV_OK);  // again: still 0
}

TEST_F(EntryTest, SettingsDialogReportsWhetherTheUserStored) {
    installPort("\\PIPE\\LPD0", "printhost", "raw");
    size_t before = 0;
    ovProfileQuerySize(OV_PROFILE_SYSTEM, "PM_\\PIPE\\LPD0", "LPDDATA", &before);
    onSettings = [](OvHwnd frame) { ovUserClickId(frame, ID_CANCEL); };
    uint32_t modified = 7;
    EXPECT_EQ(drv.setPort(0, "\\PIPE\\LPD0", &modified), OV_OK);
    EXPECT_EQ(modified, 0u);
    PLPDPORT rec = LpdGetPort("\\PIPE\\LPD0");
    EXPECT_STREQ(rec->Server, "printhost");
    EXPECT_EQ(rec->SpoolerParamPrefix, nullptr);  // OK would have stored --S
    LpdFreePort(rec);

    onSettings = [](OvHwnd frame) {
        OvHwnd server = ovWinFromId(frame, ID_SERVER);
        ovUserClear(server);
        ovUserType(server, "otherhost");
        ovUserClickId(frame, ID_OK);
    };
    EXPECT_EQ(drv.setPort(0, "\\PIPE\\LPD0", &modified), OV_OK);
    EXPECT_EQ(modified, 1u);
    rec = LpdGetPort("\\PIPE\\LPD0");
    EXPECT_STREQ(rec->Server, "otherhost");
    LpdFreePort(rec);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].title, "\\PIPE\\LPD0 - Settings");

    // No record for a name the store refuses: no dialog, nothing modified.
    modified = 7;
    EXPECT_EQ(drv.setPort(0, "\\PIPE\\LPD1234567", &modified), OV_OK);
    EXPECT_EQ(modified, 0u);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(EntryTest, SettingsCommandAnsweredByAScriptFile) {
    ASSERT_EQ(drv.installPort(0, "\\PIPE\\LPD2"), OV_OK);
    std::string script = writeFile("answers.txt", "dialog 257\ntype 268 scripted-host\nclick 1\n");
    OvRunResult r = ovRun({ovBin("orvane-spooler"), "settings", "\\PIPE\\LPD2"}, "", {"ORVANE_USER_SCRIPT=" + script});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "SPLPDSETPORT \\PIPE\\LPD2: 0\nmodified 1\n");
    PLPDPORT rec = LpdGetPort("\\PIPE\\LPD2");
    EXPECT_STREQ(rec->Server, "scripted-host");
    LpdFreePort(rec);
}

TEST_F(EntryTest, SpoolerRefusesBadCommandLines) {
    EXPECT_EQ(ovRun({ovBin("orvane-spooler")}).exitCode, 2);
    EXPECT_EQ(ovRun({ovBin("orvane-spooler"), "print", "\\PIPE\\LPD0"}).exitCode, 2);
    // A port's LPD settings are stored by lpdconfig; the spooler knows no
    // driver's settings.
    EXPECT_EQ(ovRun({ovBin("orvane-spooler"), "configure", "\\PIPE\\LPD0", "server=a"}).exitCode, 2);
}

TEST_F(EntryTest, HandOffHelpers) {
    struct Case {
        const char *name;
        uint32_t index;
    };
    const Case cases[] = {{"\\PIPE\\LPD12", 12}, {"\\PIPE\\LPD0", 0}, {"\\PIPE\\LPD", 0},
                          {"LPD7x", 0}, {"", 0}, {"\\PIPE\\LPD99999999999", UINT32_MAX}};
    for (const Case &c : cases) {
        EXPECT_EQ(PortNameToIndex(c.name), c.index) << c.name;
    }
    EXPECT_EQ(OpenSem(SEM_KIND_EVENT, "%s\\LPR", "\\PIPE\\LPD0"), 0u);  // no daemon
    OvHsem made = 0;
    ASSERT_EQ(ovEventCreate("\\SEM32\\PIPE\\LPD0\\LPR", 0, &made), OV_OK);
    OvHsem ev = OpenSem(SEM_KIND_EVENT, "%s\\LPR", "\\PIPE\\LPD0");
    EXPECT_NE(ev, 0u);
    EXPECT_EQ(OpenSem(2, "%s\\LPR", "\\PIPE\\LPD0"), 0u);
    EXPECT_EQ(OpenSem(SEM_KIND_MUTEX, "%s\\LPR", "\\PIPE\\LPD0"), 0u);  // an event, not a mutex
    std::string longName(300, 'X');
    EXPECT_EQ(OpenSem(SEM_KIND_EVENT, "%s", longName.c_str()), 0u);
    ovEventClose(ev);
    ovEventClose(made);
}
// A daemon made here, in a thread: it takes the start (or, like one that
// died after the job started, never does), waits for the end of the data,
// writes the port's own entry (12, at octet 96; every other entry holds a
// failure) and posts the result. The driver shows the daemon's text, or
// "JOBRELAYD not running." when it has none or never took the start, and
// tells the spooler the job's outcome.
TEST_F(EntryTest, JobEndsWithTheDaemonsVerdict) {
    const char *port = "\\PIPE\\LPD12";
    OvHsem start = 0, term = 0, lock = 0;
    ASSERT_EQ(ovEventCreate("\\SEM32\\PIPE\\LPD12\\LPR", 0, &start), OV_OK);
    ASSERT_EQ(ovEventCreate("\\SEM32\\PIPE\\LPD12\\TERM", 0, &term), OV_OK);
    ASSERT_EQ(ovMutexCreate("\\SEM32\\PIPE\\LPD12\\LPRRC", 0, &lock), OV_OK);
    void *table = nullptr;
    ASSERT_EQ(ovShmCreate("\\SHAREMEM\\LPRRC", 16 * 8, &table), OV_OK);
    uint8_t *entries = static_cast<uint8_t *>(table);
    struct Case {
        bool takesStart;
        uint32_t rc;
        const char *text;   // the daemon's, or null for none
        const char *shown;  // in the error dialog, null for no dialog
    };
    const Case cases[] = {{true, 0, nullptr, nullptr},
                          {true, 7, "7: Printer on fire.", "Printer on fire."},
                          {true, 9, nullptr, "JOBRELAYD not running."},
                          {false, 0, nullptr, "JOBRELAYD not running."}};
    uint32_t restarts = ovSplRestartCount(port);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rc);
        SCOPED_TRACE(c.takesStart);
        seen.clear();
        for (uint32_t i = 0; i < 16; ++i) {
            ovPutLe32(entries + 8 * i, 0xEE);
            ovPutLe32(entries + 8 * i + 4, 0);
        }
        ovPutLe32(entries + 96, 0);  // nothing decided yet
        void *give = nullptr;
        uint32_t id = 0;
        if (c.text != nullptr) {
            ASSERT_EQ(ovGiveAlloc(strlen(c.text) + 1, &give, &id), OV_OK);
            memcpy(give, c.text, strlen(c.text) + 1);
        }
        bool endSeen = false;
        std::thread daemon([&] {
            if (!c.takesStart || ovEventWait(start, 100000) != OV_OK) {
                return;
            }
            ovMutexRequest(lock, OV_WAIT_FOREVER);
            ovEventReset(start, nullptr);
            endSeen = ovEventWait(term, 100000) == OV_OK;
            ovEventReset(term, nullptr);
            ovPutLe32(entries + 96, c.rc);
            ovPutLe32(entries + 100, id);
            ovEventPost(start);
            uint32_t count = 1;
            for (int i = 0; i < 5000 && ovEventQuery(start, &count) == OV_OK && count > 0; ++i) {
                usleep(1000);
            }
            ovMutexRelease(lock);
        });
        ASSERT_EQ(drv.initPort(OV_PIPE_NONE, port), OV_OK);
        EXPECT_EQ(drv.termPort(OV_PIPE_NONE, port), OV_OK);
        daemon.join();
        EXPECT_EQ(endSeen, c.takesStart);
        uint32_t posts = 7;
        EXPECT_EQ(ovEventQuery(start, &posts), OV_OK);
        EXPECT_EQ(posts, 0u);  // taken by the driver, or its own start withdrawn
        EXPECT_EQ(ovEventQuery(term, &posts), OV_OK);
        EXPECT_EQ(posts, 0u);  // no end posted for a job nobody started
        OvRc outcome = 99;
        char text[OV_SPL_TEXT_MAX] = "";
        ASSERT_TRUE(ovSplTakeOutcome(port, &outcome, text, sizeof text));
        if (c.shown == nullptr) {
            EXPECT_TRUE(seen.empty());
            EXPECT_EQ(outcome, OV_OK);
        } else {
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_NE(seen[0].text.find(c.shown), std::string::npos) << seen[0].text;
            EXPECT_NE(outcome, OV_OK);
            EXPECT_NE(std::string(text).find(c.shown), std::string::npos) << text;
        }
        EXPECT_EQ(ovSplRestartCount(port), restarts);  // cancelled: no restart
        if (give != nullptr) {
            ovShmClose(give);
            ovGiveFree(id);
        }
    }
    ovShmClose(table);
    ovShmRemove("\\SHAREMEM\\LPRRC");
    ovEventClose(start);
    ovEventClose(term);
    ovMutexClose(lock);
}

// The spooler command and the relay daemon follow the kit's command-line
// conventions: help and version on standard output with 0, a bad command
// line named on standard error with the usage and 2, a failure naming the
// object and its cause with 1.
TEST_F(EntryTest, CommandsFollowTheConventions) {
    std::string file = writeFile("job.txt", "x\n");
    ASSERT_EQ(drv.installPort(0, "\\PIPE\\LPD0"), OV_OK);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        bool onStdout;
        const char *needle;
    };
    const std::string spooler = ovBin("orvane-spooler"), relay = ovBin("jobrelayd");
    const Case cases[] = {
        {{spooler, "--help"}, 0, true, "usage: orvane-spooler install [-d driver] PORT\n"},
        {{spooler, "print", "-h"}, 0, true, "spooler print [-d driver] [-r restarts] PORT FILE"},
        {{spooler, "--version"}, 0, true, "spooler (Orvane network kit) "},
        {{spooler}, 2, false, "orvane-spooler: missing command\nusage: orvane-spooler"},
        {{spooler, "frob"}, 2, false, "orvane-spooler: unknown command frob\nusage: orvane-spooler"},
        {{spooler, "print", "-x", "\\PIPE\\LPD0", file}, 2, false, "orvane-spooler: unknown option -x\nusage:"},
        {{spooler, "print", "-r"}, 2, false, "orvane-spooler: option -r needs an argument\n"},
        {{spooler, "print", "-r", "many", "\\PIPE\\LPD0", file}, 2, false, "-r takes a number of restarts"},
        {{spooler, "print", "\\PIPE\\LPD0"}, 2, false, "orvane-spooler: print: missing FILE\n"},
        {{spooler, "list", "extra"}, 2, false, "orvane-spooler: list: unexpected argument extra\n"},
        {{spooler, "install", "a/b"}, 2, false, "orvane-spooler: install: port name refused"},
        {{spooler, "install", "\\PIPE\\..\\LPD1"}, 2, false, "orvane-spooler: install: port name refused"},
        {{spooler, "install", "\\PIPE\\LPD\x01"}, 2, false, "orvane-spooler: install: port name refused"},
        {{spooler, "print", "\\PIPE\\LPD0", file}, 1, false,
         "orvane-spooler: cannot open \\PIPE\\LPD0: file not found"},
        {{spooler, "print", "\\PIPE\\LPD0", file}, 1, false, "jobrelayd must run for it"},
        {{spooler, "print", "\\PIPE\\LPD0", path("missing.txt")}, 1, false, "missing.txt: file not found"},
        {{relay, "--help"}, 0, true, "usage: jobrelayd [-P port]... [-l lpd-port] [-p pid-file]\n"},
        {{relay, "--version"}, 0, true, "jobrelayd (Orvane network kit) "},
        {{relay, "-x"}, 2, false, "jobrelayd: unknown option -x\nusage: jobrelayd"},
        {{relay, "-l", "0"}, 2, false, "jobrelayd: -l takes a TCP port from 1 to 65535, not 0\n"},
        {{relay, "-P"}, 2, false, "jobrelayd: option -P needs an argument\n"},
        {{relay, "stray"}, 2, false, "jobrelayd: unexpected argument stray\n"},
        {{relay, "-P", "a/b"}, 1, false, "jobrelayd: port name refused: a/b\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
        OvRunResult r = ovRun(c.args, "", {}, 20);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        const std::string &stream = c.onStdout ? r.out : r.err;
        EXPECT_NE(stream.find(c.needle), std::string::npos) << stream;
        if (c.exitCode == 0) {
            EXPECT_EQ(r.err, "");
        }
    }
    // No port of a refused name was stored.
    char text[64] = "";
    EXPECT_NE(ovProfileQueryString(OV_PROFILE_SYSTEM, "PM_a/b", "PORTDRIVER", text, sizeof text), OV_OK) << text;
}

}  // namespace
