// The serial platform layer: COM names, the settings-preserving shared open,
// the control block over termios, killing a thread blocked in a read, and
// the keystroke decoder.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "linefix.h"
#include "orvane/console.h"
#include "orvane/serial.h"
#include "orvane/thread.h"
#include "orvane/timescale.h"
#include "ovtest.h"

namespace {

// Gives each test a pseudo-terminal line. The slave side is the port that the layer opens and the
// master is the far end; tests look at line.slave directly to see what the layer did to the device
// through its own handles.
class Serial : public OvTempEnv {
protected:
    void SetUp() override {
        OvTempEnv::SetUp();
        // A fatal failure in SetUp keeps the test body from running without a line.
        ASSERT_TRUE(line.open());
    }
    LinePty line;
};

TEST_F(Serial, ComNamesMapToDevicePaths) {
    setenv("ORVANE_COM1", "/dev/pts/77", 1);
    setenv("ORVANE_COM12", "/dev/pts/78", 1);
    unsetenv("ORVANE_COM3");
    struct Case {
        const char *name;
        const char *path;
    } cases[] = {
        {"com1", "/dev/pts/77"}, {"COM1", "/dev/pts/77"}, {"Com12", "/dev/pts/78"},
        {"com3", "/dev/ttyS2"},  {"com0", "com0"},         {"comx", "comx"},
        {"com1a", "com1a"},      {"/dev/null", "/dev/null"}, {"com01", "com01"},
    };
    // Names match in either case. With no variable set, com3 becomes /dev/ttyS2, one less than its
    // number. Names that are not "com" and a plain number from 1 up, such as com0, com01 or com1a,
    // come back unchanged as paths.
    for (const Case &c : cases) {
        char out[64];
        EXPECT_EQ(ovComPath(c.name, out, sizeof out), OV_OK) << c.name;
        EXPECT_STREQ(out, c.path) << c.name;
    }
    // Eight octets cannot hold "/dev/pts/78", which needs twelve with its terminator. The result
    // must then be an empty string, not a cut-off path that could name another device.
    char small[8];
    EXPECT_EQ(ovComPath("com12", small, sizeof small), OV_ERROR_BUFFER_OVERFLOW);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(ovComPath("", small, sizeof small), OV_ERROR_INVALID_NAME);
    unsetenv("ORVANE_COM1");
    unsetenv("ORVANE_COM12");
}

TEST_F(Serial, OpenIsExistingOnlySharedAndChangesNoSetting) {
    OvHfile h = 0;
    std::string absent = path("absent");
    EXPECT_EQ(ovComOpen(absent.c_str(), &h), OV_ERROR_FILE_NOT_FOUND);
    // The handle started as 0, which is a valid descriptor, so a failed open has to overwrite it
    // with -1.
    EXPECT_EQ(h, -1);
    struct stat st;
    EXPECT_NE(stat(absent.c_str(), &st), 0) << "the open created the file";

    // Unusual settings, HUPCL both ways: all must survive an open and close.
    for (bool hupcl : {true, false}) {
        termios t;
        tcgetattr(line.slave, &t);
        t.c_cflag = hupcl ? (t.c_cflag | HUPCL) : (t.c_cflag & ~HUPCL);
        // Values that no usual raw setup has, so an open that put its own defaults on the line
        // would show up in the comparison.
        t.c_cc[VMIN] = 7;
        t.c_cc[VTIME] = 3;
        t.c_iflag |= IXON;
        cfsetspeed(&t, B2400);
        tcsetattr(line.slave, TCSANOW, &t);
        termios before;
        // Read back rather than taken from t, because tcsetattr may succeed with only part of the
        // changes made.
        tcgetattr(line.slave, &before);

        setenv("ORVANE_COM4", line.path.c_str(), 1);
        OvHfile a = -1, b = -1;
        ASSERT_EQ(ovComOpen("COM4", &a), OV_OK);
        ASSERT_EQ(ovComOpen("com4", &b), OV_OK) << "a second open of the same port";
        int flags = fcntl(a, F_GETFL);
        // Reads on the handle must block, so the flag may not be left set after the open.
        EXPECT_EQ(flags & O_NONBLOCK, 0);
        EXPECT_EQ(flags & O_ACCMODE, O_RDWR);
        EXPECT_EQ(ovFileWrite(a, "x", 1, nullptr), OV_OK);
        EXPECT_EQ(readOctets(line.master, 1, 2000), "x");
        EXPECT_EQ(ovFileClose(a), OV_OK);
        EXPECT_EQ(ovFileClose(b), OV_OK);
        termios after;
        tcgetattr(line.slave, &after);
        EXPECT_TRUE(sameTermios(before, after)) << "hupcl " << hupcl;
        unsetenv("ORVANE_COM4");
    }
}

TEST_F(Serial, ControlBlockReadModeIsVminVtime) {
    OvHfile h = -1;
    ASSERT_EQ(ovComOpen(line.path.c_str(), &h), OV_OK);
    OvSerialControl b;
    ASSERT_EQ(ovDevControl(h, OV_DEVCAT_SERIAL, OV_SERIAL_GET_CONTROL, nullptr, 0, &b, sizeof b), OV_OK);
    EXPECT_EQ(b.timeouts & OV_TO_READ_MASK, OV_TO_READ_SOME);  // raw line: VMIN 1

    // The first group is what is set, the second what termios then holds, the last what is read
    // back. VTIME counts tenths of a second and readTimeout hundredths: 250 becomes 25 and returns
    // as 250, while 95 becomes 10 and returns as 100. OV_TO_READ_NORMAL uses at least 1, since
    // VMIN and VTIME both 0 would mean no waiting, and at most 255, so 60000 returns as 2550.
    // OV_TO_READ_NOWAIT drops the time-out.
    struct Case {
        uint8_t mode;
        uint16_t readTimeout;
        cc_t vmin, vtime;
        uint8_t modeBack;
        uint16_t timeoutBack;
    } cases[] = {
        {OV_TO_READ_SOME, 0, 1, 0, OV_TO_READ_SOME, 0},
        {OV_TO_READ_SOME, 250, 1, 25, OV_TO_READ_SOME, 250},
        {OV_TO_READ_NOWAIT, 100, 0, 0, OV_TO_READ_NOWAIT, 0},
        {OV_TO_READ_NORMAL, 95, 0, 10, OV_TO_READ_NORMAL, 100},
        {OV_TO_READ_NORMAL, 0, 0, 1, OV_TO_READ_NORMAL, 10},
        {OV_TO_READ_NORMAL, 60000, 0, 255, OV_TO_READ_NORMAL, 2550},
    };
    for (const Case &c : cases) {
        OvSerialControl s = b;
        // 0xF9 clears bits 1 and 2, where the read mode sits, before the new mode goes in. Bit 0
        // is set as a bit outside that field which has to survive the round trip.
        s.timeouts = static_cast<uint8_t>((s.timeouts & 0xF9) | c.mode | 0x01);
        s.readTimeout = c.readTimeout;
        s.writeTimeout = 1234;
        s.errorChar = '?';
        s.breakChar = '!';
        ASSERT_EQ(ovDevControl(h, OV_DEVCAT_SERIAL, OV_SERIAL_SET_CONTROL, &s, sizeof s, nullptr, 0), OV_OK);
        termios t;
        // Terminal settings belong to the device and not to a descriptor, so line.slave shows what
        // was set through h.
        tcgetattr(line.slave, &t);
        EXPECT_EQ(t.c_cc[VMIN], c.vmin) << int(c.mode);
        EXPECT_EQ(t.c_cc[VTIME], c.vtime) << int(c.mode);
        OvSerialControl g;
        ASSERT_EQ(ovDevControl(h, OV_DEVCAT_SERIAL, OV_SERIAL_GET_CONTROL, nullptr, 0, &g, sizeof g), OV_OK);
        EXPECT_EQ(g.timeouts, (s.timeouts & 0xF9) | c.modeBack);
        EXPECT_EQ(g.readTimeout, c.timeoutBack);
        EXPECT_EQ(g.writeTimeout, 1234);  // kept for the handle
        // termios has no place for these characters or the write time-out, so the layer itself has
        // to remember them.
        EXPECT_EQ(g.errorChar, '?');
        EXPECT_EQ(g.breakChar, '!');
        EXPECT_EQ(g.xonChar, b.xonChar);
    }

    // Flow control fields are termios flags.
    OvSerialControl f = b;
    f.flowReplace = static_cast<uint8_t>(f.flowReplace | OV_FR_XON_OUT | OV_FR_XON_IN);
    f.handshake = static_cast<uint8_t>(f.handshake | OV_HS_CTS_OUT);
    f.xonChar = 0x11;
    f.xoffChar = 0x13;
    ASSERT_EQ(ovDevControl(h, OV_DEVCAT_SERIAL, OV_SERIAL_SET_CONTROL, &f, sizeof f, nullptr, 0), OV_OK);
    termios t;
    tcgetattr(line.slave, &t);
    // In termios IXON governs output and IXOFF input, which is why both flags are expected from
    // the pair set above.
    EXPECT_TRUE(t.c_iflag & IXON);
    EXPECT_TRUE(t.c_iflag & IXOFF);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);

    // Short blocks, unknown requests, handles that are not lines.
    EXPECT_EQ(ovDevControl(h, OV_DEVCAT_SERIAL, OV_SERIAL_GET_CONTROL, nullptr, 0, &b, 10), OV_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ovDevControl(h, OV_DEVCAT_SERIAL, OV_SERIAL_SET_CONTROL, &b, 10, nullptr, 0), OV_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ovDevControl(h, OV_DEVCAT_SERIAL, 0x99, nullptr, 0, &b, sizeof b), OV_ERROR_NOT_SUPPORTED);
    OvHfile file = -1;
    std::string plain = writeFile("plain", "x");
    // The open accepts an ordinary file; only the control requests find out that it is no
    // terminal.
    ASSERT_EQ(ovComOpen(plain.c_str(), &file), OV_OK);
    EXPECT_EQ(ovDevControl(file, OV_DEVCAT_SERIAL, OV_SERIAL_GET_CONTROL, nullptr, 0, &b, sizeof b),
              OV_ERROR_INVALID_HANDLE);
    uint8_t type[6];
    EXPECT_EQ(ovDevControl(file, OV_DEVCAT_KEYBOARD, OV_KBD_GET_TYPE, nullptr, 0, type, sizeof type),
              OV_ERROR_INVALID_HANDLE);
    ovFileClose(file);
    ovFileClose(h);
}

// Counts loop passes of the thread under test. It is atomic because that thread adds to it while
// the test reads it.
std::atomic<int> g_passes{0};
OvHfile g_readFrom = -1;

void blockedReader(void *) {
    char buf[16];
    for (;;) {
        // Counted before the read, so 1 means the thread has reached its first read and 2 would
        // mean that a read returned and the loop went on.
        g_passes.fetch_add(1);
        uint32_t got = 0;
        ovFileRead(g_readFrom, buf, sizeof buf, &got);
    }
}

void sleeper(void *) {
    for (;;) {
        g_passes.fetch_add(1);
        ovSleep(60000);
    }
}

TEST_F(Serial, KillStopsAThreadBlockedInAReadOrASleep) {
    ASSERT_EQ(ovComOpen(line.path.c_str(), &g_readFrom), OV_OK);
    for (void (*body)(void *) : {blockedReader, sleeper}) {
        g_passes.store(0);
        OvTid tid = 0;
        ASSERT_EQ(ovThreadStart(body, nullptr, 16384, &tid), OV_OK);
        // Gives the thread up to one second (200 times 5 ms) to start. Killing it before its first
        // pass would test nothing.
        for (int i = 0; i < 200 && g_passes.load() == 0; ++i) {
            usleep(5000);
        }
        ASSERT_EQ(g_passes.load(), 1);
        EXPECT_EQ(ovThreadKill(tid), OV_OK);
        // Nothing reads the line any more: what the far end sends stays there.
        writeAll(line.master, "k");
        // Time for a reader that survived the kill to take the octet.
        usleep(20000);
        // Also empties the line for the next round. With the sleeper nobody reads the line anyway,
        // so there the pass count is the real check.
        EXPECT_EQ(readOctets(line.slave, 1, 1000), "k");
        EXPECT_EQ(g_passes.load(), 1);
        // The first kill used the thread id up; a second one must be refused.
        EXPECT_EQ(ovThreadKill(tid), OV_ERROR_INVALID_HANDLE);
    }
    ovFileClose(g_readFrom);
}

TEST(KeyDecode, TerminalSequencesBecomePcKeystrokes) {
    // A used of 0 means that the octets so far may be the start of a longer sequence and the
    // caller should bring more. A nonzero final says that none came in time, so a lone ESC or an
    // unfinished sequence gives the ESC key and uses one octet, leaving the rest to be decoded as
    // keys. In "\x1b[2" that rest is "[2". A chr of 0 or 0xE0 can mark an extended key with its
    // code in scan. Status tells a typed NUL from a sequence that is no key, as both have chr and
    // scan 0.
    struct Case {
        const char *title;
        std::string in;
        int final;
        uint32_t used;
        uint8_t chr, scan, status;
    } cases[] = {
        {"letter", "a", 0, 1, 'a', 0x1E, OV_KEY_FINAL},
        {"NUL carries itself", std::string(1, '\0'), 0, 1, 0, 0, OV_KEY_FINAL},
        {"0xE0 carries itself", "\xE0", 0, 1, 0xE0, 0xE0, OV_KEY_FINAL},
        {"F1 SS3", "\x1bOP", 0, 3, 0, 59, OV_KEY_FINAL},
        {"F2 SS3", "\x1bOQ", 0, 3, 0, 60, OV_KEY_FINAL},
        {"F1 vt220", "\x1b[11~", 0, 5, 0, 59, OV_KEY_FINAL},
        {"F1 linux", "\x1b[[A", 0, 4, 0, 59, OV_KEY_FINAL},
        {"F5", "\x1b[15~", 0, 5, 0, 63, OV_KEY_FINAL},
        {"F10", "\x1b[21~", 0, 5, 0, 68, OV_KEY_FINAL},
        {"F12", "\x1b[24~", 0, 5, 0, 134, OV_KEY_FINAL},
        {"shift F10", "\x1b[21;2~", 0, 7, 0, 93, OV_KEY_FINAL},
        {"ctrl F1", "\x1b[1;5P", 0, 6, 0, 94, OV_KEY_FINAL},
        {"cursor up", "\x1b[A", 0, 3, 0xE0, 0x48, OV_KEY_FINAL},
        {"cursor up SS3", "\x1bOA", 0, 3, 0xE0, 0x48, OV_KEY_FINAL},
        {"ctrl up", "\x1b[1;5A", 0, 6, 0xE0, 0x8D, OV_KEY_FINAL},
        {"alt up", "\x1b[1;3A", 0, 6, 0, 0x98, OV_KEY_FINAL},
        {"left", "\x1b[D", 0, 3, 0xE0, 0x4B, OV_KEY_FINAL},
        {"delete", "\x1b[3~", 0, 4, 0xE0, 0x53, OV_KEY_FINAL},
        {"page down", "\x1b[6~x", 0, 4, 0xE0, 0x51, OV_KEY_FINAL},
        {"alt x", "\x1bx", 0, 2, 0, 0x2D, OV_KEY_FINAL},
        {"alt 1", "\x1b" "1", 0, 2, 0, 0x78, OV_KEY_FINAL},
        {"ESC ESC", "\x1b\x1b", 0, 1, 27, 1, OV_KEY_FINAL},
        {"ESC then blank", "\x1b ", 0, 1, 27, 1, OV_KEY_FINAL},
        {"ESC alone waits", "\x1b", 0, 0, 0, 0, 0},
        {"ESC alone at time-out", "\x1b", 1, 1, 27, 1, OV_KEY_FINAL},
        {"unfinished CSI waits", "\x1b[2", 0, 0, 0, 0, 0},
        {"unfinished CSI at time-out", "\x1b[2", 1, 1, 27, 1, OV_KEY_FINAL},
        {"unknown CSI is no character", "\x1b[99~", 0, 5, 0, 0, OV_KEY_NO_CHAR},
        {"focus report is no character", "\x1b[I", 0, 3, 0, 0, OV_KEY_NO_CHAR},
        {"unknown SS3 is no character", "\x1bOx", 0, 3, 0, 0, OV_KEY_NO_CHAR},
        {"over-long CSI is no character", "\x1b[" + std::string(40, '1'), 0, 32, 0, 0, OV_KEY_NO_CHAR},
    };
    for (const Case &c : cases) {
        // Filled with 0xAA so that expected zeros must really have been written by the decoder.
        OvKeyInfo k = {0xAA, 0xAA, 0xAA, 0};
        uint32_t used = ovKeyDecode(reinterpret_cast<const uint8_t *>(c.in.data()),
                                    static_cast<uint32_t>(c.in.size()), c.final, &k);
        EXPECT_EQ(used, c.used) << c.title;
        // With nothing used there is no keystroke, so the contents of k are left unchecked.
        if (used > 0) {
            EXPECT_EQ(k.chr, c.chr) << c.title;
            EXPECT_EQ(k.scan, c.scan) << c.title;
            EXPECT_EQ(k.status, c.status) << c.title;
        }
    }
}

}  // namespace
