// The built driver library registers its resources under its module name
// when it is loaded, and finds its own handle from an address inside it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "orvane/window.h"
#include "ovtest.h"
#include "spbui.h"

TEST(SpoolbridgeModule, LoadingRegistersTheResources) {
    void *lib = dlopen(ovLib("libspoolbridge.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    OvHmod byName = 0;
    ASSERT_EQ(ovModQueryHandle("SPOOLBRIDGE", &byName), OV_OK);
    auto spbModule = reinterpret_cast<OvHmod (*)(void)>(dlsym(lib, "SpbModule"));
    ASSERT_NE(spbModule, nullptr);
    EXPECT_EQ(spbModule(), byName);
    EXPECT_EQ(ovModFromAddress((const void *)spbModule), byName);
    const OvDlgTemplate *settings = ovModFindDialog(byName, IDD_SETTINGS);
    ASSERT_NE(settings, nullptr);
    EXPECT_STREQ(settings->title, "Remote Port Configuration");
    EXPECT_EQ(settings->cx, 330);
    EXPECT_EQ(settings->cy, 175);
    const OvDlgTemplate *error = ovModFindDialog(byName, IDD_ERROR);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->title, "Dialog Title");
    EXPECT_EQ(error->cx, 208);
    EXPECT_EQ(error->cy, 77);
    EXPECT_NE(ovModFindIcon(byName, IDI_DRIVER), nullptr);
    const OvHelpTable *table = ovModFindHelpTable(byName, IDH_TABLE);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->count, 1u);
    EXPECT_EQ(table->entries[0].window, (uint32_t)IDD_SETTINGS);
    EXPECT_EQ(table->entries[0].subtable, (uint32_t)IDH_SUBTABLE);
    EXPECT_EQ(table->entries[0].extPanel, (uint32_t)IDH_EXTPANEL);
    // Not unloaded: the model keeps running in this process.
}
