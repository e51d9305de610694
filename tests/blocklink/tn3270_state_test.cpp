// TN3270 objects through the real desktop store: restoring the parameter
// string, DoOurSave's program details, round trips, templates, class
// creation, the metaclass's answers and tracing.
#include <string.h>

#include "blocklink_fixture.h"

namespace {

// One set of settings, used both as values to store and as values to expect. The defaults equal a
// zeroed record, so a case names only what differs; the names must follow the order of
// declaration, as designated initializers require. The texts are borrowed pointers, so a string
// behind one has to outlive the table that uses it.
struct Fields {
    int32_t sessionType = 0;
    const char *host = "";
    const char *port = "";
    const char *translation = "";
    int32_t rows = 0, cols = 0;
    uint32_t ext = 0, brackets = 0, noBell = 0, keep = 0;
};

// Compares a record field by field and adds the given text to each failure, which tells the cases
// of a loop apart. validSize is expected to be set even where the settings stay zero.
void expectFields(const TN3270Data *t, const Fields &f, const std::string &what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(t->validSize, sizeof(TN3270Data));
    EXPECT_EQ(t->sessionType, f.sessionType);
    EXPECT_STREQ(t->host, f.host);
    EXPECT_STREQ(t->port, f.port);
    EXPECT_STREQ(t->translation, f.translation);
    EXPECT_EQ(t->rows, f.rows);
    EXPECT_EQ(t->cols, f.cols);
    EXPECT_EQ(t->extendedDataStream, f.ext);
    EXPECT_EQ(t->squareBrackets, f.brackets);
    EXPECT_EQ(t->noBell, f.noBell);
    EXPECT_EQ(t->keepScreenSize, f.keep);
}

// Looks up the class's own part of the object's data. The pointer leads into the object, so it is
// fetched anew after each restore and not used once the object is freed.
TN3270Data *dataOf(DkObject *obj) {
    return static_cast<TN3270Data *>(dkDataOf(obj, TN3270CClassData.instanceDataToken));
}

}  // namespace

class TN3270State : public BlockTest {};

TEST_F(TN3270State, RestoresTheParameterString) {
    const std::string host150(150, 'h');
    const std::string host99(99, 'h');
    // Program and category give the session type: BLOCKTERMW.EXE is 1, while BLOCKTERM.EXE is 2
    // with category 2 and 3 with category 1. An option takes the next word as its value, so in "-t
    // hostA -rows" the word hostA is the title and no host remains. Of several plain words the
    // first is the host. A number that does not start as one gives 0, as "x12" does, while "+132"
    // is read as 132.
    struct Case {
        const char *exe;
        uint32_t category;
        std::string params;
        Fields want;
    } cases[] = {
        // The old title is dropped; the title always comes from the object.
        {"BLOCKTERMW.EXE", 3, "-t Old_Title -p 23 hostA", {.sessionType = 1, .host = "hostA", .port = "23"}},
        // Options are whole words.
        {"BLOCKTERM.EXE", 2, "-bx -extra -nbx hostA", {.sessionType = 2, .host = "hostA"}},
        {"BLOCKTERM.EXE", 1, "-b -nb -ext -ew", {.sessionType = 3, .ext = 1, .brackets = 1, .noBell = 1, .keep = 1}},
        // A value that is an option drops the option; the word counts itself.
        {"BLOCKTERMW.EXE", 3, "-p -ext hostA hostB", {.sessionType = 1, .host = "hostA", .ext = 1}},
        {"BLOCKTERMW.EXE", 0, "-rows 32 -cols 80 -tx CP037 hostA",
         {.sessionType = 1, .host = "hostA", .translation = "CP037", .rows = 32, .cols = 80}},
        // Values missing at the end; "-t" without a value takes nothing.
        {"BLOCKTERMW.EXE", 3, "hostA -t", {.sessionType = 1, .host = "hostA"}},
        {"BLOCKTERMW.EXE", 3, "-t hostA -rows", {.sessionType = 1}},
        {"BLOCKTERMW.EXE", 3, "-rows x12 -cols +132", {.sessionType = 1, .cols = 132}},
        // Texts are cut at their fields.
        {"BLOCKTERMW.EXE", 3, "-p 1234567890123456789012345 -tx ABCDEFGHIJKLMNOPQRST " + host150,
         {.sessionType = 1, .host = host99.c_str(), .port = "1234567890123456789", .translation = "ABCDEFGHIJKLM"}},
        // Another executable (the comparison is exact) keeps zeroed settings.
        {"blockterm.exe", 2, "-ext hostA", {}},
        {"HOSTTERM.EXE", 2, "-ext hostA", {}},
    };
    for (const Case &c : cases) {
        int64_t id = makeObject(c.exe, c.category, c.params.c_str());
        DkObject *obj = restore(id);
        ASSERT_NE(obj, nullptr);
        expectFields(dataOf(obj), c.want, std::string(c.exe) + " " + c.params);
        dkShellFreeObject(obj);
    }
}

TEST_F(TN3270State, SavesProgramDetails) {
    // Blanks in the title become underscores and 19 characters are kept: "A title of exactly
    // thirty chr." is written as "A_title_of_exactly_". Session type 0 is saved like type 1. "-ew"
    // appears only for the windowed client, and a size of 24 by 80 is left out.
    struct Case {
        const char *title;
        Fields set;
        const char *exe;
        uint32_t category;
        const char *params;
    } cases[] = {
        {"Main frame A", {.sessionType = 1}, "BLOCKTERMW.EXE", 3, "-t Main_frame_A"},
        {"A title of exactly thirty chr.", {.sessionType = 0, .host = "h"}, "BLOCKTERMW.EXE", 3,
         "-t A_title_of_exactly_ h"},
        // Nothing set on a text session: no parameters, but the details are written.
        {"T", {.sessionType = 2}, "BLOCKTERM.EXE", 2, ""},
        {"T", {.sessionType = 3, .keep = 1}, "BLOCKTERM.EXE", 1, ""},
        {"T", {.sessionType = 1, .keep = 1}, "BLOCKTERMW.EXE", 3, "-t T -ew"},
        {"T", {.sessionType = 2, .rows = 27, .cols = 132}, "BLOCKTERM.EXE", 2, " -cols 132 -rows 27"},
        {"T", {.sessionType = 2, .rows = 24, .cols = 80}, "BLOCKTERM.EXE", 2, ""},
        {"Big iron",
         {.sessionType = 1, .host = "mvs.example", .port = "2323", .translation = "CP037", .rows = 43, .cols = 80,
          .ext = 1, .brackets = 1, .noBell = 1, .keep = 1},
         "BLOCKTERMW.EXE", 3, "-t Big_iron -ext -b -nb -tx CP037 -ew -cols 80 -rows 43 -p 2323 mvs.example"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.params);
        // Stored with another program first, so the write is seen.
        int64_t id = makeObject("OTHER.EXE", 3, "old", 0, c.title);
        DkObject *obj = restore(id);
        ASSERT_NE(obj, nullptr);
        TN3270Data *t = dataOf(obj);
        t->sessionType = c.set.sessionType;
        // strcpy checks no length, so the texts in the table must fit the fields; the port keeps
        // 19 characters and the translation 13.
        strcpy(t->host, c.set.host);
        strcpy(t->port, c.set.port);
        strcpy(t->translation, c.set.translation);
        t->rows = c.set.rows;
        t->cols = c.set.cols;
        t->extendedDataStream = c.set.ext;
        t->squareBrackets = c.set.brackets;
        t->noBell = c.set.noBell;
        t->keepScreenSize = c.set.keep;
        // 1 reports that the details were written; for a template the same call returns 0.
        EXPECT_EQ(doOurSave(obj), 1);
        // Unset sizes are stored back as 24 x 80.
        EXPECT_EQ(t->rows, c.set.rows != 0 ? c.set.rows : 24);
        EXPECT_EQ(t->cols, c.set.cols != 0 ? c.set.cols : 80);
        dkShellFreeObject(obj);
        StoredRow r = row(id);
        EXPECT_EQ(r.executable, c.exe);
        EXPECT_EQ(r.category, c.category);
        EXPECT_EQ(r.parameters, c.params);
        // Shortening and underscores concern only the parameter string; the object keeps its title
        // as it was.
        EXPECT_EQ(r.title, c.title);
        // The placement is written together with the program details and is the same for each
        // session type.
        EXPECT_EQ(r.placementFlags, 0x1000u | 0x0080u | 0x0008u | 0x0004u);
        EXPECT_EQ(r.placementBehind, 3u);
    }
}

TEST_F(TN3270State, RoundTripsThroughTheStore) {
    const Fields records[] = {
        {.sessionType = 1, .host = "hostA", .port = "23", .rows = 24, .cols = 80, .ext = 1},
        {.sessionType = 2, .host = "10.0.0.1", .translation = "CP1047", .rows = 27, .cols = 132, .brackets = 1,
         .noBell = 1},
        {.sessionType = 3, .host = "h", .port = "992", .rows = 30, .cols = 132},
        // "Maintain screen size" is read back whatever the session, but only
        // the windowed client writes it.
        {.sessionType = 1, .host = "h", .rows = 24, .cols = 80, .keep = 1},
    };
    for (const Fields &f : records) {
        // Each record starts as a windowed object with no parameters. For the text sessions the
        // save has to change program and category too, or the session type would come back as 1.
        int64_t id = makeObject("BLOCKTERMW.EXE", 3, "", 0, "Round trip");
        DkObject *obj = restore(id);
        ASSERT_NE(obj, nullptr);
        TN3270Data *t = dataOf(obj);
        t->sessionType = f.sessionType;
        strcpy(t->host, f.host);
        strcpy(t->port, f.port);
        strcpy(t->translation, f.translation);
        t->rows = f.rows;
        t->cols = f.cols;
        t->extendedDataStream = f.ext;
        t->squareBrackets = f.brackets;
        t->noBell = f.noBell;
        t->keepScreenSize = f.keep;
        doOurSave(obj);
        dkShellFreeObject(obj);
        // The first object has been freed, so the values compared below come from the store and
        // not from memory.
        obj = restore(id);
        ASSERT_NE(obj, nullptr);
        // The reader leaves unwritten sizes at 0.
        Fields want = f;
        // 24 by 80 is the size the writer leaves out, so it cannot come back as numbers. 27 by 132
        // and 30 by 132 are written and return unchanged.
        if (f.rows == 24 && f.cols == 80) {
            want.rows = 0;
            want.cols = 0;
        }
        expectFields(dataOf(obj), want, f.host);
        dkShellFreeObject(obj);
    }
    // The reading half of the rule for "-ew": a text session that has the option in its string
    // still gets the flag.
    int64_t id = makeObject("BLOCKTERM.EXE", 2, "-ew hostA");
    DkObject *obj = restore(id);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(dataOf(obj)->keepScreenSize, 1u);
    dkShellFreeObject(obj);
}

TEST_F(TN3270State, TemplateSaveChangesNothing) {
    int64_t id = makeObject("BLOCKTERMW.EXE", 3, "-t X hostA", DK_STYLE_TEMPLATE, "Template");
    DkObject *obj = restore(id);
    ASSERT_NE(obj, nullptr);
    strcpy(dataOf(obj)->host, "other");
    // An ordinary save would turn this 0 into 24. Finding it still 0 afterwards shows that a
    // template is left before its settings are touched.
    dataOf(obj)->rows = 0;
    EXPECT_EQ(doOurSave(obj), 0);
    EXPECT_EQ(dataOf(obj)->rows, 0);
    dkShellFreeObject(obj);
    // The changed host "other" must not reach the store.
    EXPECT_EQ(row(id).parameters, "-t X hostA");
}

TEST_F(TN3270State, ClassesVersionsAndErrors) {
    int major = 0, minor = 0;
    dkClassVersion(cls(), &major, &minor);
    EXPECT_STREQ(dkClassName(cls()), "TN3270");
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 2);
    EXPECT_STREQ(dkClassName(dkClassParent(cls())), "DkProgram");
    EXPECT_STREQ(dkClassName(dkClassOf(cls())), "M_TN3270");
    EXPECT_STREQ(dkClassName(dkClassParent(dkClassOf(cls()))), "M_DkProgram");
    // Asking again returns the existing class object and creates no second one. Both 0.0 and the
    // exact version 1.2 are accepted.
    EXPECT_EQ(TN3270NewClass(1, 2), cls());
    EXPECT_EQ(TN3270ClassData.classObject, cls());
    // The method table order of the new methods.
    EXPECT_STREQ(dkMethodName(TN3270ClassData.AddTN3270NoteBookPage1), "AddTN3270NoteBookPage1");
    EXPECT_STREQ(dkMethodName(TN3270ClassData.AddTN3270NoteBookPage2), "AddTN3270NoteBookPage2");
    EXPECT_STREQ(dkMethodName(TN3270ClassData.DoWindowProcessing), "DoWindowProcessing");
    EXPECT_STREQ(dkMethodName(TN3270ClassData.DoOurSave), "DoOurSave");
    EXPECT_STREQ(dkMethodDescriptor(TN3270ClassData.DoOurSave), "----");

    // The class is version 1.2. Another major number is refused, and so is a minor number above 2;
    // the metaclass applies the minor check too and reports it under its own name.
    const struct {
        DkObject *(*fn)(int, int);
        int major, minor;
        const char *line;
    } bad[] = {
        {TN3270NewClass, 2, 0, "TN3270NewClass: Error, bad version numbers.\n"},
        {TN3270NewClass, 1, 3, "TN3270NewClass: Error, bad version numbers.\n"},
        {M_TN3270NewClass, 1, 3, "M_TN3270NewClass: Error, bad version numbers.\n"},
    };
    // With this empty handler in place the refused calls come back with a null pointer, and the
    // error code can be read afterwards.
    dkSetErrorHandler([](int) {});
    for (const auto &b : bad) {
        capturePrint(true);
        // Without this the code left by the case before would satisfy the check on dkLastError.
        dkClearError();
        EXPECT_EQ(b.fn(b.major, b.minor), nullptr);
        EXPECT_EQ(dkLastError(), DK_ERROR_BAD_VERSION);
        EXPECT_EQ(gPrinted, b.line);
    }
    dkSetErrorHandler(nullptr);
    // The refused requests must leave the class usable.
    EXPECT_NE(TN3270NewClass(0, 0), nullptr);
}

TEST_F(TN3270State, MetaclassAnswersAndRemovedPages) {
    OvHmod mod = 0;
    ASSERT_EQ(ovModQueryHandle("BLOCKLINK", &mod), OV_OK);
    DkIconInfo icon = {};
    EXPECT_EQ(dkclsQueryIconData(cls(), &icon), sizeof(DkIconInfo));
    // The size is returned without a buffer too, so a caller can ask for it first.
    EXPECT_EQ(dkclsQueryIconData(cls(), nullptr), sizeof(DkIconInfo));
    EXPECT_EQ(icon.format, static_cast<uint32_t>(DK_ICON_RESOURCE));
    // The icon is given as a resource of the library's own module; the lookup of 499 below
    // confirms that the module really has it.
    EXPECT_EQ(icon.module, mod);
    EXPECT_EQ(icon.resourceId, 499u);
    EXPECT_NE(ovModFindIcon(mod, 499), nullptr);
    uint32_t panel = 0;
    char library[DK_HELPLIB_SIZE] = "";
    EXPECT_TRUE(dkclsQueryDefaultHelp(cls(), &panel, library));
    EXPECT_EQ(panel, 2000u);
    EXPECT_STREQ(library, "BLOCKLINK.HLP");
    EXPECT_STREQ(dkclsQueryTitle(cls()), "3270 Telnet");
    EXPECT_STREQ(blocklinkResidentName, "blocklink");
    EXPECT_STREQ(blocklinkDescription, "TN3270 Class Library");

    int64_t id = makeObject("BLOCKTERMW.EXE", 3, "");
    DkObject *obj = restore(id);
    ASSERT_NE(obj, nullptr);
    // The parent class DkProgram has these three pages. Each request is answered as removed, so
    // they do not appear beside the two TN3270 pages.
    EXPECT_EQ(dkAddProgramPage(obj, 0), DK_PAGE_REMOVED);
    EXPECT_EQ(dkAddProgramSessionPage(obj, 0), DK_PAGE_REMOVED);
    EXPECT_EQ(dkAddProgramAssociationPage(obj, 0), DK_PAGE_REMOVED);
    dkShellFreeObject(obj);
}

TEST_F(TN3270State, TracesMethodEntriesOnlyWhenAsked) {
    capturePrint(true);
    // Made before the trace level is raised, so the same call gives a silent and a traced result
    // to compare.
    dkclsQueryTitle(cls());
    EXPECT_EQ(gPrinted, "");
    dkSetTraceLevel(1);
    dkclsQueryTitle(cls());
    int64_t id = makeObject("BLOCKTERMW.EXE", 3, "");
    // Restoring an object runs an instance method, which shows that tracing covers the class as
    // well as the metaclass.
    DkObject *obj = restore(id);
    ASSERT_NE(obj, nullptr);
    dkShellFreeObject(obj);
    // The level holds beyond this object, so it is set back once the traced calls are done.
    dkSetTraceLevel(0);
    // Other traced methods print as well, so the checks search for single pieces: the source file
    // name, one metaclass method and one instance method.
    EXPECT_NE(gPrinted.find("\"tn3270.cpp\": "), std::string::npos) << gPrinted;
    EXPECT_NE(gPrinted.find(":\tIn M_TN3270:tn3270M_dkclsQueryTitle \n"), std::string::npos) << gPrinted;
    EXPECT_NE(gPrinted.find(":\tIn TN3270:tn3270_dkRestoreState \n"), std::string::npos) << gPrinted;
}
