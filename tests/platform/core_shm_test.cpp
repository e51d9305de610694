// Named and giveable shared memory, within one process and across fork().
#include <cstring>
#include <unistd.h>

#include "childproc.h"
#include "orvane/shm.h"
#include "ovtest.h"

namespace {

// Shares memory in two ways: segments found by name, and blocks found by a numeric id. In both
// cross-process tests the parent fills the memory and starts a child that attaches for itself,
// checks size and text and writes a reply further along. The child reports through its exit code,
// 0 for success and 1 to 3 for the step that failed. The parent reads the reply only after waiting
// for the child.
const char kSeg[] = "\\SHAREMEM\\LPRRC";

class CoreShm : public OvTempEnv {};

// Stops at the first nonzero byte; a size of 0 counts as all zero.
bool allZero(const void *base, size_t size) {
    const unsigned char *p = static_cast<const unsigned char *>(base);
    for (size_t i = 0; i < size; ++i) {
        if (p[i] != 0) {
            return false;
        }
    }
    return true;
}

TEST_F(CoreShm, NamedSegmentIsSharedWithAnotherProcess) {
    void *base = nullptr;
    // 5000 bytes reach past one 4096-byte page, so the reply at offset 4096 tests the second page
    // too.
    ASSERT_EQ(ovShmCreate(kSeg, 5000, &base), OV_OK);
    EXPECT_TRUE(allZero(base, 5000));
    strcpy(static_cast<char *>(base), "from parent");
    pid_t child = ovStartChild([] {
        void *mine = nullptr;
        size_t size = 0;
        // The lower-case spelling must find the same segment, and the size must be the requested
        // 5000, not one rounded up to whole pages.
        if (ovShmOpen("\\sharemem\\lprrc", &mine, &size) != OV_OK || size != 5000) {
            return 1;
        }
        char *text = static_cast<char *>(mine);
        if (strcmp(text, "from parent") != 0) {
            return 2;
        }
        strcpy(text + 4096, "from child");  // past the first page
        return ovShmClose(mine) == OV_OK ? 0 : 3;
    });
    // Waiting comes first, because the reply may not be written until the child has exited.
    EXPECT_EQ(ovWaitChild(child), 0);
    EXPECT_STREQ(static_cast<char *>(base) + 4096, "from child");
    EXPECT_EQ(ovShmClose(base), OV_OK);
}

TEST_F(CoreShm, NamedSegmentErrors) {
    void *base = nullptr, *other = nullptr;
    size_t size = 0;
    EXPECT_EQ(ovShmOpen(kSeg, &other, &size), OV_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ovShmCreate(kSeg, 0, &base), OV_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ovShmCreate("\\SHAREMEM/..", 16, &base), OV_ERROR_INVALID_NAME);
    ASSERT_EQ(ovShmCreate(kSeg, 16, &base), OV_OK);
    EXPECT_EQ(ovShmCreate("\\ShareMem\\LprRc", 16, &other), OV_ERROR_DUPLICATE_NAME);
    // The size output is optional. A second open in the same process gets its own address for the
    // same bytes.
    ASSERT_EQ(ovShmOpen(kSeg, &other, nullptr), OV_OK);
    EXPECT_NE(other, base);

    // Removal drops the name; both mappings stay usable until closed.
    EXPECT_EQ(ovShmRemove(kSeg), OV_OK);
    EXPECT_EQ(ovShmRemove(kSeg), OV_ERROR_FILE_NOT_FOUND);
    // This failing open is handed base as its output, so the write below relies on the call
    // leaving base unchanged.
    EXPECT_EQ(ovShmOpen(kSeg, &base, &size), OV_ERROR_FILE_NOT_FOUND);
    // Index 15 is the last of the 16 bytes.
    static_cast<char *>(base)[15] = 'z';
    EXPECT_EQ(static_cast<char *>(other)[15], 'z');

    EXPECT_EQ(ovShmClose(other), OV_OK);
    EXPECT_EQ(ovShmClose(other), OV_ERROR_INVALID_PARAMETER);
    // Only the start address of an open mapping is accepted; base itself is still open here.
    EXPECT_EQ(ovShmClose(static_cast<char *>(base) + 1), OV_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ovShmClose(nullptr), OV_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ovShmClose(base), OV_OK);
}

TEST_F(CoreShm, GiveableMemoryByIdAcrossProcesses) {
    void *base = nullptr;
    uint32_t id = 0;
    ASSERT_EQ(ovGiveAlloc(300, &base, &id), OV_OK);
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(allZero(base, 300));
    strcpy(static_cast<char *>(base), "job failed: printer offline");
    pid_t child = ovStartChild([id] {
        void *mine = nullptr;
        size_t size = 0;
        if (ovGiveAccess(id, &mine, &size) != OV_OK || size != 300) {
            return 1;
        }
        if (strcmp(static_cast<char *>(mine), "job failed: printer offline") != 0) {
            return 2;
        }
        // The job text takes 28 bytes with its NUL, so a reply at offset 100 leaves it intact for
        // the parent's last comparison.
        strcpy(static_cast<char *>(mine) + 100, "seen");
        return ovShmClose(mine) == OV_OK ? 0 : 3;
    });
    EXPECT_EQ(ovWaitChild(child), 0);
    EXPECT_STREQ(static_cast<char *>(base) + 100, "seen");

    void *second = nullptr;
    uint32_t id2 = 0;
    ASSERT_EQ(ovGiveAlloc(10, &second, &id2), OV_OK);
    // The first id is still in use here, so the two must differ.
    EXPECT_NE(id2, id);

    // Freeing gives up the id but not the mapping: later access by id fails, while base stays
    // readable until it is closed.
    EXPECT_EQ(ovGiveFree(id), OV_OK);
    EXPECT_EQ(ovGiveFree(id), OV_ERROR_INVALID_PARAMETER);
    void *again = nullptr;
    EXPECT_EQ(ovGiveAccess(id, &again, nullptr), OV_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ovGiveAccess(0, &again, nullptr), OV_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ovGiveAlloc(0, &again, &id), OV_ERROR_INVALID_PARAMETER);
    EXPECT_STREQ(static_cast<char *>(base), "job failed: printer offline");  // still mapped
    EXPECT_EQ(ovShmClose(base), OV_OK);
    EXPECT_EQ(ovGiveFree(id2), OV_OK);
    EXPECT_EQ(ovShmClose(second), OV_OK);
}

}  // namespace
