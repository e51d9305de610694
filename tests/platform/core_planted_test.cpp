// Object files of a runtime directory that others can write: a link, a
// file of the wrong kind or another user's file planted under an object's
// name is refused by every create and open, and nothing is read or written
// through it.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "orvane/names.h"
#include "orvane/pipe.h"
#include "orvane/sem.h"
#include "orvane/shm.h"
#include "ovtest.h"

namespace {

const char kName[] = "\\SHAREMEM\\SNMPREQ";
const std::string kVictimText(4096, 'v');  // large enough for any object to map

struct PlantCase {
    const char *title;
    const char *prefix;             // kind of object file
    bool fifo;                      // the object is a FIFO (a pipe)
    OvRc (*call)(const char *name); // the create or open under test
    bool open;                      // an open (refused as such), not a create
};

OvRc eventCreate(const char *n) { OvHsem h = 0; return ovEventCreate(n, 1, &h); }
OvRc eventOpen(const char *n) { OvHsem h = 0; OvRc rc = ovEventOpen(n, &h); if (rc == OV_OK) { ovEventPost(h); } return rc; }
OvRc mutexCreate(const char *n) { OvHsem h = 0; return ovMutexCreate(n, 1, &h); }
OvRc mutexOpen(const char *n) { OvHsem h = 0; OvRc rc = ovMutexOpen(n, &h); if (rc == OV_OK) { ovMutexRequest(h, 0); } return rc; }
OvRc shmCreate(const char *n) { void *b = nullptr; OvRc rc = ovShmCreate(n, 64, &b); if (rc == OV_OK) { static_cast<char *>(b)[0] = 'X'; } return rc; }
OvRc shmOpen(const char *n) { void *b = nullptr; OvRc rc = ovShmOpen(n, &b, nullptr); if (rc == OV_OK) { static_cast<char *>(b)[0] = 'X'; } return rc; }
OvRc giveAccess(const char *) { void *b = nullptr; OvRc rc = ovGiveAccess(0x12345678, &b, nullptr); if (rc == OV_OK) { static_cast<char *>(b)[0] = 'X'; } return rc; }
OvRc pipeCreate(const char *n) { OvHpipe h = 0; return ovPipeCreate(n, &h); }
OvRc pipeOpen(const char *n) { OvHpipe h = 0; OvRc rc = ovPipeOpen(n, &h); if (rc == OV_OK) { ovPipeWrite(h, "X", 1, nullptr); } return rc; }

const PlantCase kCases[] = {
    {"event create", "sem", false, eventCreate, false},
    {"event open", "sem", false, eventOpen, true},
    {"mutex create", "mtx", false, mutexCreate, false},
    {"mutex open", "mtx", false, mutexOpen, true},
    {"shared memory create", "shm", false, shmCreate, false},
    {"shared memory open", "shm", false, shmOpen, true},
    {"giveable memory access", "give", false, giveAccess, true},
    {"pipe create", "pipe", true, pipeCreate, false},
    {"pipe open", "pipe", true, pipeOpen, true},
};

class Planted : public OvTempEnv {
protected:
    std::string objectPath(const PlantCase &k) const {
        char p[OV_MAX_PATH];
        const char *name = std::string(k.prefix) == "give" ? "12345678" : kName;
        EXPECT_EQ(ovObjectPath(k.prefix, name, p, sizeof p), OV_OK);
        return p;
    }
    // A victim the object could be mistaken for: a file with text, or a FIFO
    // with a reader (so an open for writing through a link would succeed).
    std::string makeVictim(const PlantCase &k, int *reader) {
        std::string v = path(std::string("victim-") + k.prefix);
        if (k.fifo) {
            EXPECT_EQ(mkfifo(v.c_str(), 0600), 0);
            *reader = open(v.c_str(), O_RDONLY | O_NONBLOCK);
        } else {
            writeFile(std::string("victim-") + k.prefix, kVictimText);
        }
        return v;
    }
    void expectUntouched(const PlantCase &k, const std::string &victim, int reader) {
        if (k.fifo) {
            int pending = -1;
            EXPECT_EQ(ioctl(reader, FIONREAD, &pending), 0);
            EXPECT_EQ(pending, 0) << k.title << ": written through the planted file";
        } else {
            EXPECT_TRUE(ovReadFile(victim) == kVictimText) << k.title << ": written through the planted file";
        }
    }
};

TEST_F(Planted, LinkUnderAnObjectNameIsNeverFollowed) {
    for (const PlantCase &k : kCases) {
        int reader = -1;
        std::string victim = makeVictim(k, &reader);
        std::string at = objectPath(k);
        ASSERT_EQ(symlink(victim.c_str(), at.c_str()), 0) << at;
        OvRc rc = k.call(kName);
        EXPECT_NE(rc, static_cast<OvRc>(OV_OK)) << k.title;
        if (k.open || k.fifo) {
            EXPECT_EQ(rc, static_cast<OvRc>(OV_ERROR_ACCESS_DENIED)) << k.title;
        }
        expectUntouched(k, victim, reader);
        struct stat st;
        EXPECT_EQ(lstat(at.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << k.title << ": the link was replaced";
        unlink(at.c_str());
        unlink(victim.c_str());
        if (reader >= 0) {
            close(reader);
        }
    }
}

TEST_F(Planted, WrongKindUnderAnObjectNameIsRefused) {
    for (const PlantCase &k : kCases) {
        if (!k.open) {
            continue;
        }
        // A FIFO where a file belongs, a file where a FIFO belongs.
        std::string at = objectPath(k);
        if (k.fifo) {
            int fd = open(at.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(fd, 0);
            close(fd);
        } else {
            ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
        }
        EXPECT_EQ(k.call(kName), static_cast<OvRc>(OV_ERROR_ACCESS_DENIED)) << k.title;
        unlink(at.c_str());
    }
}

// A second name of a file of our own (or root's): a hard link planted where
// protected_hardlinks is off.
TEST_F(Planted, HardLinkUnderAnObjectNameIsRefused) {
    for (const PlantCase &k : kCases) {
        if (!k.open || k.fifo) {
            continue;
        }
        std::string victim = writeFile("victim", kVictimText);
        std::string at = objectPath(k);
        ASSERT_EQ(link(victim.c_str(), at.c_str()), 0) << at;
        EXPECT_EQ(k.call(kName), static_cast<OvRc>(OV_ERROR_ACCESS_DENIED)) << k.title;
        expectUntouched(k, victim, -1);
        unlink(at.c_str());
        unlink(victim.c_str());
    }
}

TEST_F(Planted, AnotherUsersFileIsRefused) {
    OV_REQUIRE(geteuid() == 0, "root, to give a planted file to another user");
    for (const PlantCase &k : kCases) {
        if (!k.open) {
            continue;
        }
        std::string at = objectPath(k);
        if (k.fifo) {
            ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
        } else {
            int fd = open(at.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(write(fd, kVictimText.data(), kVictimText.size()), static_cast<ssize_t>(kVictimText.size()));
            close(fd);
        }
        ASSERT_EQ(chown(at.c_str(), 65534, 65534), 0);
        int reader = k.fifo ? open(at.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        EXPECT_EQ(k.call(kName), static_cast<OvRc>(OV_ERROR_ACCESS_DENIED)) << k.title;
        if (k.fifo) {
            int pending = -1;
            EXPECT_EQ(ioctl(reader, FIONREAD, &pending), 0);
            EXPECT_EQ(pending, 0) << k.title;
            close(reader);
        } else {
            EXPECT_TRUE(ovReadFile(at) == kVictimText) << k.title;
        }
        unlink(at.c_str());
    }
}

}  // namespace
