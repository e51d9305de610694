// Creation of the Telnet classes, the class-side queries and the entry trace.
#include <stdio.h>
#include <string.h>

#include "desktop_fixture.h"
#include "orvane/windowres.h"

namespace {

using TelnetClass = DesktopTest;

TEST_F(TelnetClass, VersionsAreChecked) {
    // Telnet is version 1.2. Major 0 accepts the class, 1.0 to 1.2 are met by it, 1.3 asks for too
    // new a minor, and 2 or -1 is simply another major: only 0 has the special meaning.
    struct Case {
        int major, minor;
        bool ok;
    } cases[] = {{0, 0, true}, {1, 0, true}, {1, 2, true}, {0, 2, true}, {2, 0, false}, {1, 3, false}, {-1, 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
        // The metaclass has its own creation function with the same version rules, so each case
        // runs through both.
        for (bool meta : {false, true}) {
            capturePrint(true);
            // A refused case leaves its code behind, and the accepted ones expect 0.
            dkClearError();
            DkObject *cls = meta ? M_TelnetNewClass(c.major, c.minor) : TelnetNewClass(c.major, c.minor);
            if (c.ok) {
                EXPECT_EQ(cls, meta ? M_TelnetClassData.classObject : TelnetClassData.classObject);
                EXPECT_EQ(dkLastError(), 0);
            } else {
                EXPECT_EQ(cls, nullptr);
                EXPECT_EQ(dkLastError(), DK_ERROR_BAD_VERSION);
                // Compares the first line only, whatever is printed after it. With no newline at
                // all, npos + 1 wraps to 0 and the piece is empty, so a missing message fails too.
                EXPECT_EQ(gPrinted.substr(0, gPrinted.find('\n') + 1),
                          meta ? "M_TelnetNewClass: Error, bad version numbers.\n"
                               : "TelnetNewClass: Error, bad version numbers.\n");
            }
        }
    }
}

TEST_F(TelnetClass, MissingParentOrMetaclassRaises) {
    // Being static it starts as null, which the last check of the test relies on.
    static DkObject *made;
    DkToken none[1];
    DkCClassDataStructure cdata;
    // Each spec has a single fault, so the code tells which look-up failed: here the metaclass is
    // real and the parent unknown, in noMeta the parent is real and the metaclass unknown.
    DkclClassSpec noParent = {"Orphan", "OrphanNewClass", 1, 0, nullptr, "NoSuchClass", 1, 0, M_TelnetNewClass,
                              "M_Telnet", 4, nullptr, 0, nullptr, 0, none, &made, &cdata};
    DkclClassSpec noMeta = {"Orphan", "OrphanNewClass", 1, 0, nullptr, "Telnet", 1, 2, M_TelnetNewClass,
                            "M_NoSuchClass", 4, nullptr, 0, nullptr, 0, none, &made, &cdata};
    // Here the parent exists but is too old: 1.3 is asked for and 1.2 is there. That counts as no
    // parent, not as a bad version.
    DkclClassSpec oldParent = noParent;
    oldParent.parentName = "Telnet";
    oldParent.parentMinor = 3;      // Telnet is 1.2
    const struct {
        const DkclClassSpec *desc;
        int code;
    } cases[] = {{&noParent, DK_ERROR_NO_PARENT}, {&noMeta, DK_ERROR_NO_METACLASS}, {&oldParent, DK_ERROR_NO_PARENT}};
    for (const auto &c : cases) {
        capturePrint(true);
        dkClearError();
        // Version 0.0 asks for nothing special, so the failure comes from the parent or metaclass
        // and not from the caller's numbers.
        EXPECT_EQ(dkclNewClass(c.desc, 0, 0), nullptr);
        EXPECT_EQ(dkLastError(), c.code);
    }
    // After three failed attempts no class object may have been published through the spec's
    // pointer.
    EXPECT_EQ(made, nullptr);
}

TEST_F(TelnetClass, ClassDataAndTables) {
    DkObject *cls = TelnetClassData.classObject;
    EXPECT_STREQ(dkClassName(cls), "Telnet");
    // The two chains run side by side: Telnet descends from the program class, and its metaclass
    // from the program class's metaclass.
    EXPECT_EQ(dkClassParent(cls), DkProgramClassData.classObject);
    EXPECT_EQ(dkClassOf(cls), M_TelnetClassData.classObject);
    EXPECT_EQ(dkClassParent(M_TelnetClassData.classObject), M_DkProgramClassData.classObject);
    int major = 0, minor = 0;
    dkClassVersion(cls, &major, &minor);
    EXPECT_EQ(major * 10 + minor, 12);
    EXPECT_EQ(dkFindClass("Telnet", 1, 2), cls);
    EXPECT_EQ(dkFindClass("Telnet", 1, 3), nullptr);
    // New methods in table order, registered with "----".
    const char *names[] = {"AddTelnetNoteBookPage1", "AddTelnetNoteBookPage2", "AddTelnetNoteBookPage3",
                           "DoWindowProcessing", "DoOurSave"};
    // Must stay in the same order as names, since the loop pairs the two by index.
    DkToken tokens[] = {TelnetClassData.AddTelnetNoteBookPage1, TelnetClassData.AddTelnetNoteBookPage2,
                        TelnetClassData.AddTelnetNoteBookPage3, TelnetClassData.DoWindowProcessing,
                        TelnetClassData.DoOurSave};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(dkMethodName(tokens[i]), names[i]);
        EXPECT_STREQ(dkMethodDescriptor(tokens[i]), "----");
        // Looking a name up must give back the identical token, not just an equal description,
        // because tokens are compared as pointers.
        EXPECT_EQ(dkTokenByName(cls, names[i]), tokens[i]);
    }
    EXPECT_STREQ(dkMethodName(M_TelnetClassData.clsQueryModuleHandle), "clsQueryModuleHandle");
    EXPECT_EQ(TelnetCClassData.parentMtab, dkClassTable(DkProgramClassData.classObject));
    // The removed program pages answer -1.
    DkObject *obj = dkNew(cls);
    // Window 0 is enough here, because a removed page answers before any notebook is needed.
    EXPECT_EQ(dkAddProgramPage(obj, 0), DK_PAGE_REMOVED);
    EXPECT_EQ(dkAddProgramSessionPage(obj, 0), DK_PAGE_REMOVED);
    EXPECT_EQ(dkAddProgramAssociationPage(obj, 0), DK_PAGE_REMOVED);
    dkShellFreeObject(obj);
}

TEST_F(TelnetClass, ClassQueries) {
    DkObject *cls = TelnetClassData.classObject;
    OvHmod mod = 0;
    ASSERT_EQ(ovModQueryHandle("HOSTLINK", &mod), OV_OK);
    // A class method is resolved on the class object itself: cls is an instance of the metaclass,
    // so the token comes from M_TelnetClassData.
    auto query = reinterpret_cast<TelnetClsQueryModuleHandleFn>(dkResolve(cls, M_TelnetClassData.clsQueryModuleHandle));
    EXPECT_EQ(query(cls), mod);
    DkIconInfo icon = {};
    // Without a buffer the call still answers the size needed; with one it fills it and answers
    // the same size.
    EXPECT_EQ(dkclsQueryIconData(cls, nullptr), sizeof(DkIconInfo));
    EXPECT_EQ(dkclsQueryIconData(cls, &icon), sizeof(DkIconInfo));
    EXPECT_EQ(icon.format, 2u);
    EXPECT_EQ(icon.module, mod);
    EXPECT_EQ(icon.resourceId, 499u);
    // The icon is given by module and number only, so this checks that the module really holds it.
    EXPECT_NE(ovModFindIcon(mod, 499), nullptr);
    uint32_t panel = 0;
    char library[DK_HELPLIB_SIZE];
    EXPECT_TRUE(dkclsQueryDefaultHelp(cls, &panel, library));
    EXPECT_EQ(panel, 2004u);
    EXPECT_STREQ(library, "HOSTLINK.HLP");
    EXPECT_STREQ(dkclsQueryTitle(cls), "Telnet");
}

TEST_F(TelnetClass, TraceLinesOnlyWithTraceLevel) {
    DkObject *cls = TelnetClassData.classObject;
    capturePrint(true);
    dkclsQueryTitle(cls);
    // The same query is silent here and traced after the level is raised, so the level alone makes
    // the difference.
    EXPECT_EQ(gPrinted, "");
    dkSetTraceLevel(1);
    dkclsQueryTitle(cls);
    DkObject *obj = dkNew(cls);
    dkAddProgramPage(obj, 0);
    // A page insertion prints its own line only (no module-handle query).
    auto add1 = reinterpret_cast<TelnetAddPageFn>(dkResolve(obj, TelnetClassData.AddTelnetNoteBookPage1));
    add1(obj, 0);
    dkShellFreeObject(obj);
    // "file": line:<tab>In class:label <newline>, with the file's own line number.
    const char *labels[] = {"M_Telnet:telnetM_dkclsQueryTitle", "Telnet:telnet_dkAddProgramPage",
                            "Telnet:telnet_AddTelnetNoteBookPage1"};
    // Start of the line being checked. It moves past each newline, so the labels must appear in
    // the order of the calls above.
    size_t at = 0;
    for (const char *label : labels) {
        size_t end = gPrinted.find('\n', at);
        ASSERT_NE(end, std::string::npos) << gPrinted;
        std::string line = gPrinted.substr(at, end - at + 1);
        int number = 0;
        // The width 127 in the format leaves one byte for the terminating zero.
        char rest[128] = "";
        ASSERT_EQ(sscanf(line.c_str(), "\"telnet.cpp\": %d:\tIn %127[^\n]", &number, rest), 2) << line;
        EXPECT_GT(number, 0);
        // The space before the newline belongs to the trace format; sscanf keeps it because the
        // set stops only at the newline.
        EXPECT_EQ(std::string(rest), std::string(label) + " ") << line;
        // In a scanf format a tab matches any white space, so the exact separator is checked here.
        // The quoted file name takes positions 0 to 11 and its colon 12; searching from 13 finds
        // the colon after the line number.
        EXPECT_EQ(line.find(":\tIn "), line.find(':', 13)) << line;
        at = end + 1;
    }
    // Nothing may follow the third line, so creating and freeing the object leave no trace lines
    // of their own.
    EXPECT_EQ(at, gPrinted.size()) << gPrinted;
}

}  // namespace
