// The port settings store against a real profile per test: every entry and
// value form after add, set, get and remove, and the LPDDATA octets at
// their offsets.
#include <sqlite3.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "lpdport.h"
#include "lpdstore.h"
#include "lprini.h"
#include "orvane/profile.h"
#include "ovtest.h"

namespace {
using Bytes = std::string;

const char kPort[] = "\\PIPE\\LPD3";
// A port's settings live under the application PM_ followed by the port's name. Tests write
// through kPort and read back through kApp, so the two must change together.
const char kApp[] = "PM_\\PIPE\\LPD3";

// The stored octets of app/key; *found false when the key is absent.
Bytes stored(const char *app, const char *key, bool *found = nullptr) {
    size_t size = 0;
    OvRc rc = ovProfileQuerySize(OV_PROFILE_SYSTEM, app, key, &size);
    // An empty stored value and an absent key can both come back as no octets; found is what tells
    // them apart.
    if (found) {
        *found = rc == OV_OK;
    }
    Bytes b(size, '\0');
    if (rc == OV_OK) {
        ovProfileQuery(OV_PROFILE_SYSTEM, app, key, b.data(), &size);
    }
    return b;
}

// substr shortens a range that runs past the end and throws when the offset lies beyond it, so
// tests assert the image's size before cutting fields from it.
Bytes field(const Bytes &image, size_t offset, size_t size) { return image.substr(offset, size); }

// A text padded with NULs to a field's size.
Bytes padded(const std::string &text, size_t size) { return text + Bytes(size - text.size(), '\0'); }

class PrintStoreTest : public OvTempEnv {
protected:
    // A configured record as the settings dialog would leave it.
    static void fill(PLPDPORT rec) {
        // strcpy writes no further than the NUL. Callers therefore pass a zeroed record or one
        // from LpdGetPort, so that the octets after each text are known.
        strcpy(rec->PortName, kPort);
        strcpy(rec->Server, "lpd.example.net");
        strcpy(rec->Printer, "queue1");
        strcpy(rec->Source, "myhost");
        strcpy(rec->User, "ann");
        strcpy(rec->MailTo, "bob");
        strcpy(rec->Class, "A1");
        strcpy(rec->DataFilter, "f");
        // The constant fills the three upper octets and the flags give 0x61 in the lowest, making
        // 0x12345661. Four different octets let a later test see a wrong byte order or a lost
        // upper half.
        rec->Flags = FLAG_MAIL | FLAG_SHOW_SETTINGS | FLAG_FILTER | 0x12345600;
    }
};

TEST_F(PrintStoreTest, AddPortWritesExactlyTheRegistrationEntries) {
    ASSERT_EQ(LpdAddPort(kPort), OV_OK);
    // The length is given because a plain literal would end at its first NUL. The names come
    // sorted, each with its NUL, 58 octets in all, and one more NUL ends the list. Matching the
    // whole list also rules out extra entries.
    EXPECT_EQ(stored(kApp, nullptr), Bytes("DESCRIPTION\0INITIALIZATION\0PORTDRIVER\0TERMINATION\0TIMEOUT\0\0", 59));
    struct {
        const char *key;
        Bytes value;
    } want[] = {
        {"DESCRIPTION", Bytes(";\0", 2)},       {"INITIALIZATION", Bytes(";\0", 2)},
        {"TERMINATION", Bytes(";\0", 2)},       {"TIMEOUT", Bytes("45;\0", 4)},
        {"PORTDRIVER", Bytes("SPOOLBRIDGE;\0", 13)},
    };
    for (const auto &w : want) {
        EXPECT_EQ(stored(kApp, w.key), w.value) << w.key;
    }
    // Adding a port also registers its name as a key here: 10 characters, its NUL and the list's
    // final NUL make 12.
    EXPECT_EQ(stored("PM_SPOOLER_PORT", nullptr), Bytes("\\PIPE\\LPD3\0\0", 12));
    EXPECT_EQ(stored("PM_SPOOLER_PORT", kPort), Bytes(";\0", 2));
}

TEST_F(PrintStoreTest, AnUnconfiguredPortGivesAnEmptyRecordWithItsName) {
    ASSERT_EQ(LpdAddPort(kPort), OV_OK);
    PLPDPORT rec = LpdGetPort(kPort);
    ASSERT_NE(rec, nullptr);
    LPDPORT empty;
    memset(&empty, 0, sizeof empty);
    strcpy(empty.PortName, kPort);
    EXPECT_EQ(memcmp(rec, &empty, sizeof empty), 0);
    LpdFreePort(rec);
}

TEST_F(PrintStoreTest, SetThenGetGivesBackTheRecordAndItsTexts) {
    ASSERT_EQ(LpdAddPort(kPort), OV_OK);
    PLPDPORT rec = LpdGetPort(kPort);
    ASSERT_NE(rec, nullptr);
    fill(rec);
    char control[] = "Jjob\nCclass\n";
    ASSERT_EQ(LpdSetPort(rec, control, "--S", "--Q", "--N"), OV_OK);
    // The record holds copies; the caller's buffer stays its own.
    ASSERT_NE(rec->ControlFile, nullptr);
    EXPECT_NE(rec->ControlFile, control);
    control[0] = 'X';
    EXPECT_STREQ(rec->ControlFile, "Jjob\nCclass\n");

    PLPDPORT back = LpdGetPort(kPort);
    ASSERT_NE(back, nullptr);
    // The comparison stops at ControlFile because from there on the records hold pointers, and the
    // two records own separate copies at different addresses.
    EXPECT_EQ(memcmp(back, rec, offsetof(LPDPORT, ControlFile)), 0);
    EXPECT_STREQ(back->ControlFile, "Jjob\nCclass\n");
    EXPECT_STREQ(back->SpoolerParamPrefix, "--S");
    EXPECT_STREQ(back->QueueParamPrefix, "--Q");
    EXPECT_STREQ(back->NetworkParamPrefix, "--N");
    LpdFreePort(back);
    LpdFreePort(rec);

    EXPECT_EQ(stored(kApp, "CONTROLFILE"), Bytes("Jjob\nCclass\n\0", 13));
    EXPECT_EQ(stored(kApp, "SPARAMPREFIX"), Bytes("--S\0", 4));
    EXPECT_EQ(stored(kApp, "QPARAMPREFIX"), Bytes("--Q\0", 4));
    EXPECT_EQ(stored(kApp, "NPARAMPREFIX"), Bytes("--N\0", 4));
}

TEST_F(PrintStoreTest, StoredRecordHasEveryFieldAtItsOffset) {
    LPDPORT rec;
    memset(&rec, 0, sizeof rec);
    fill(&rec);
    // The port was not added first; storing settings does not depend on its registration entries.
    ASSERT_EQ(LpdSetPort(&rec, "C\n", "--S", nullptr, nullptr), OV_OK);
    Bytes image = stored(kApp, "LPDDATA");
    ASSERT_EQ(image.size(), 676u);
    // Each offset is the one before plus its size: 16 + 128 = 144, 144 + 128 = 272, then four
    // fields of 32 reach 400, and 400 + 256 = 656, where Flags begins.
    struct {
        size_t offset, size;
        const char *text;
    } fields[] = {
        {0, 16, "\\PIPE\\LPD3"},   {16, 128, "lpd.example.net"}, {144, 128, "queue1"},
        {272, 32, "myhost"},       {304, 32, "ann"},             {336, 32, "bob"},
        {368, 32, "A1"},           {400, 256, "f"},
    };
    for (const auto &f : fields) {
        EXPECT_EQ(field(image, f.offset, f.size), padded(f.text, f.size)) << "offset " << f.offset;
    }
    EXPECT_EQ(field(image, 656, 4), Bytes("\x61\x56\x34\x12", 4));  // Flags, little-endian
    // Two texts are set in the record here, yet their slots hold zeros: pointers mean nothing to a
    // later reader, and the texts have keys of their own.
    EXPECT_EQ(field(image, 660, 16), Bytes(16, '\0'));               // the four text slots
    // The record is on the stack, so its texts are freed one by one. The two null arguments left
    // nothing else to free.
    free(rec.ControlFile);
    free(rec.SpoolerParamPrefix);
}

TEST_F(PrintStoreTest, AbsentTextsDeleteTheirKeysAndAnEmptyTextIsJustTheNul) {
    LPDPORT rec;
    memset(&rec, 0, sizeof rec);
    fill(&rec);
    ASSERT_EQ(LpdSetPort(&rec, "C\n", "--S", "--Q", "--N"), OV_OK);
    // The record's own texts may be passed back in.
    ASSERT_EQ(LpdSetPort(&rec, nullptr, rec.SpoolerParamPrefix, "", nullptr), OV_OK);
    EXPECT_EQ(rec.ControlFile, nullptr);
    // This text was passed in from the record itself, so a setter that freed the old text before
    // copying it would read released memory.
    EXPECT_STREQ(rec.SpoolerParamPrefix, "--S");
    EXPECT_STREQ(rec.QueueParamPrefix, "");
    EXPECT_EQ(rec.NetworkParamPrefix, nullptr);
    bool found = true;
    stored(kApp, "CONTROLFILE", &found);
    EXPECT_FALSE(found);
    stored(kApp, "NPARAMPREFIX", &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(stored(kApp, "SPARAMPREFIX"), Bytes("--S\0", 4));
    // An empty text is stored as one octet, while a null one has no key at all; the read below
    // must keep that difference.
    EXPECT_EQ(stored(kApp, "QPARAMPREFIX"), Bytes("\0", 1));
    PLPDPORT back = LpdGetPort(kPort);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ControlFile, nullptr);
    EXPECT_STREQ(back->QueueParamPrefix, "");
    EXPECT_EQ(back->NetworkParamPrefix, nullptr);
    LpdFreePort(back);
    free(rec.SpoolerParamPrefix);
    free(rec.QueueParamPrefix);
}

TEST_F(PrintStoreTest, RemovePortLeavesNoKeyOfThePortAnywhere) {
    ASSERT_EQ(LpdAddPort(kPort), OV_OK);
    ASSERT_EQ(LpdAddPort("\\PIPE\\LPD4"), OV_OK);
    PLPDPORT rec = LpdGetPort(kPort);
    ASSERT_NE(rec, nullptr);
    fill(rec);
    ASSERT_EQ(LpdSetPort(rec, "C\n", "--S", "--Q", "--N"), OV_OK);
    LpdFreePort(rec);
    EXPECT_EQ(LpdRemovePort(kPort), OV_OK);
    // PM_SPOOLER_PORT sorts first because S precedes the backslash in ASCII. 15 + 1, 13 + 1 and
    // the final NUL give 31 octets.
    EXPECT_EQ(stored(nullptr, nullptr), Bytes("PM_SPOOLER_PORT\0PM_\\PIPE\\LPD4\0\0", 31));
    EXPECT_EQ(stored("PM_SPOOLER_PORT", nullptr), Bytes("\\PIPE\\LPD4\0\0", 12));
    EXPECT_EQ(LpdRemovePort(kPort), OV_OK);  // again: nothing left, still 0
}

TEST_F(PrintStoreTest, OverLongTextsAreCutAtTheirFieldAndNeverSpill) {
    LPDPORT rec;
    memset(&rec, 0, sizeof rec);
    fill(&rec);
    memset(rec.Server, 'S', sizeof rec.Server);          // no NUL at all
    memset(rec.DataFilter, 'F', sizeof rec.DataFilter);  // the last text field
    ASSERT_EQ(LpdSetPort(&rec, nullptr, nullptr, nullptr, nullptr), OV_OK);
    Bytes image = stored(kApp, "LPDDATA");
    ASSERT_EQ(image.size(), 676u);
    // The last of the 128 octets goes to the NUL, so 127 characters remain and Printer, which
    // starts at 144, is intact.
    EXPECT_EQ(field(image, 16, 128), Bytes(127, 'S') + Bytes(1, '\0'));
    EXPECT_EQ(field(image, 144, 128), padded("queue1", 128));
    EXPECT_EQ(field(image, 400, 256), Bytes(255, 'F') + Bytes(1, '\0'));
    // Flags follows DataFilter directly, so a NUL or text written one octet too far would show
    // here.
    EXPECT_EQ(field(image, 656, 4), Bytes("\x61\x56\x34\x12", 4));
    PLPDPORT back = LpdGetPort(kPort);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(back->Server), Bytes(127, 'S'));
    EXPECT_STREQ(back->Printer, "queue1");
    LpdFreePort(back);
}

TEST_F(PrintStoreTest, StoredRecordsOfTheWrongSizeOrWithoutNulsReadSafely) {
    Bytes full(676, 'A');  // every field unterminated, slots not zero
    full[656] = 0x20;
    full[657] = full[658] = full[659] = 0;
    // The 23-octet value covers PortName and seven characters of Server. The 658-octet one ends
    // after two octets of Flags, and such a part counts as no flags, giving 0 rather than 0x20.
    // Octets beyond 676 are ignored.
    struct Case {
        const char *title;
        Bytes value;
        size_t serverLen;  // strlen of Server afterwards
        uint32_t flags;
    } cases[] = {
        {"empty", Bytes(), 0, 0},
        {"cut inside Server", Bytes(16, 'N') + "lpdhost", 7, 0},
        {"cut before Flags", full.substr(0, 658), 127, 0},
        {"full, no NULs", full, 127, 0x20},
        {"longer than a record", full + Bytes(100, 'Z'), 127, 0x20},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(ovProfileWrite(OV_PROFILE_SYSTEM, kApp, "LPDDATA", c.value.data(), c.value.size()), OV_OK);
        PLPDPORT rec = LpdGetPort(kPort);
        ASSERT_NE(rec, nullptr) << c.title;
        EXPECT_STREQ(rec->PortName, kPort) << c.title;  // the port asked for
        EXPECT_EQ(strlen(rec->Server), c.serverLen) << c.title;
        EXPECT_LT(strlen(rec->DataFilter), sizeof rec->DataFilter) << c.title;
        EXPECT_LT(strlen(rec->Class), sizeof rec->Class) << c.title;
        EXPECT_EQ(rec->Flags, c.flags) << c.title;
        // No text key was written, so the pointer must be null even where the stored slots hold
        // 'A's.
        EXPECT_EQ(rec->ControlFile, nullptr) << c.title;
        LpdFreePort(rec);
    }
}

TEST_F(PrintStoreTest, PortNamesTooLongForTheApplicationBufferAreRefused) {
    EXPECT_EQ(LpdAddPort("\\PIPE\\LPD999"), OV_OK);  // 12 characters: the longest
    // With PM_ and the NUL, 12 characters come to 16 octets. The 13-character name would still fit
    // the record's own 16-octet PortName, but is refused all the same.
    struct {
        const char *name;
        OvRc rc;
    } bad[] = {{"\\PIPE\\LPD1000", OV_ERROR_INVALID_NAME}, {"", OV_ERROR_INVALID_NAME},
               {nullptr, OV_ERROR_INVALID_PARAMETER}};
    for (const auto &b : bad) {
        EXPECT_EQ(LpdAddPort(b.name), b.rc);
        EXPECT_EQ(LpdGetPort(b.name), nullptr);
        EXPECT_EQ(LpdRemovePort(b.name), OV_OK);
    }
    LPDPORT rec;
    memset(&rec, 0, sizeof rec);
    strcpy(rec.PortName, "\\PIPE\\LPD1000");
    EXPECT_EQ(LpdSetPort(&rec, "C\n", nullptr, nullptr, nullptr), OV_ERROR_INVALID_NAME);
    memset(rec.PortName, 'P', sizeof rec.PortName);  // no NUL in the field
    EXPECT_EQ(LpdSetPort(&rec, "C\n", nullptr, nullptr, nullptr), OV_ERROR_INVALID_NAME);
    EXPECT_EQ(rec.ControlFile, nullptr);
    EXPECT_EQ(stored(nullptr, nullptr), Bytes("PM_SPOOLER_PORT\0PM_\\PIPE\\LPD999\0\0", 33));
}

TEST_F(PrintStoreTest, AFailedRecordWriteLeavesStoredSettingsAndTextsAsTheyWere) {
    LPDPORT rec;
    memset(&rec, 0, sizeof rec);
    fill(&rec);
    ASSERT_EQ(LpdSetPort(&rec, "old\n", nullptr, nullptr, nullptr), OV_OK);
    Bytes before = stored(kApp, "LPDDATA");
    // Kept to compare addresses later: finding the same pointer shows that the failed call did not
    // replace the old text.
    char *oldText = rec.ControlFile;

    setenv("ORVANE_TIME_SCALE", "100", 1);
    sqlite3 *holder = nullptr;
    ASSERT_EQ(sqlite3_open(path("system.prf").c_str(), &holder), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, before any change, so the next write must wait
    // and then give up.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    strcpy(rec.Server, "changed");
    EXPECT_EQ(LpdSetPort(&rec, "new\n", "--S", nullptr, nullptr), OV_ERROR_LOCKED);
    EXPECT_EQ(rec.ControlFile, oldText);
    EXPECT_STREQ(rec.ControlFile, "old\n");
    EXPECT_EQ(rec.SpoolerParamPrefix, nullptr);
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    unsetenv("ORVANE_TIME_SCALE");

    EXPECT_EQ(stored(kApp, "LPDDATA"), before);
    EXPECT_EQ(stored(kApp, "CONTROLFILE"), Bytes("old\n\0", 5));
    free(rec.ControlFile);
}

TEST_F(PrintStoreTest, IniStringsFormatDeleteAndAlwaysComeBackTerminated) {
    EXPECT_TRUE(IniWriteString(OV_PROFILE_SYSTEM, "APP", "T", 16, "%lu;", 45UL));
    // The size counts the NUL, so 4 leaves room for abc.
    EXPECT_TRUE(IniWriteString(OV_PROFILE_SYSTEM, "APP", "CUT", 4, "%s", "abcdef"));
    EXPECT_TRUE(IniWriteString(OV_PROFILE_SYSTEM, "OTHER", "K", 2, ";"));
    EXPECT_EQ(stored("APP", "T"), Bytes("45;\0", 4));
    EXPECT_EQ(stored("APP", "CUT"), Bytes("abc\0", 4));
    ASSERT_EQ(ovProfileWrite(OV_PROFILE_SYSTEM, "APP", "RAW", "xyz", 3), OV_OK);  // no NUL stored
    char *s = IniQueryString(OV_PROFILE_SYSTEM, "APP", "RAW");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "xyz");
    free(s);
    EXPECT_EQ(IniQueryString(OV_PROFILE_SYSTEM, "APP", "NONE"), nullptr);

    EXPECT_TRUE(IniWriteString(OV_PROFILE_SYSTEM, "APP", "T", 0, nullptr));  // deletes the key
    EXPECT_EQ(stored("APP", nullptr), Bytes("CUT\0RAW\0\0", 9));
    EXPECT_TRUE(IniWriteString(OV_PROFILE_SYSTEM, "APP", nullptr, 0, nullptr));  // the application
    EXPECT_EQ(stored(nullptr, nullptr), Bytes("OTHER\0\0", 7));
}
}  // namespace
