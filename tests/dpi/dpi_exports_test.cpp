// The real libagentlib.so: every operation is exported under its own name and
// its capitalised name (both reach the same code), and nothing else is.
#include "agentlib.h"
#include "ovtest.h"

#include <dlfcn.h>
#include <stdio.h>

#include <set>
#include <string>

namespace {

// Loads the built shared library at run time and looks operations up by string, so the tests see
// its dynamic symbol table instead of what a linker resolved. A test makes its own Library, which
// opens the handle on construction and closes it on destruction; function pointers from get must
// not outlive it. One test checks only which names resolve, the other calls through the
// capitalised names and passes a built packet on to the parser.
struct Library {
    void *handle = dlopen(ovLib("libagentlib.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ~Library() {
        if (handle != nullptr) {
            dlclose(handle);
        }
    }
    template <typename F>
    F get(const char *name) {
        // F is not checked against the real signature, so it must match the declaration in
        // agentlib.h; a missing name gives a null pointer, which the caller has to test.
        return reinterpret_cast<F>(dlsym(handle, name));
    }
};

const char *const kNames[][2] = {
    {"fDPIparse", "FDPIPARSE"},         {"mkDPIregister", "MKDPIREGISTER"},
    {"mkDPIresponse", "MKDPIRESPONSE"}, {"mkDPIset", "MKDPISET"},
    {"mkDPItrap", "MKDPITRAP"},         {"pDPIpacket", "PDPIPACKET"},
    {"query_DPI_port", "QUERY_DPI_PORT"}, {"DPIdebug", "DPIDEBUG"},
    {"mkDPIlist", "MKDPILIST"},         {"mkDPItrape", "MKDPITRAPE"},
};

TEST(DpiExports, BothNamesOfEveryOperation) {
    Library lib;
    // The test stops here on a failed load: with glibc a null handle means the default search
    // scope, so the lookups below would no longer speak about this library.
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    for (const auto &pair : kNames) {
        EXPECT_NE(dlsym(lib.handle, pair[0]), nullptr) << pair[0];
        EXPECT_NE(dlsym(lib.handle, pair[1]), nullptr) << pair[1];
    }
    // Internal steps and the platform helpers linked in stay hidden.
    for (const char *hidden : {"cDPIpacket", "cDPIset", "mkMIBquery", "ovNetHostAddress",
                               "ovScaledMs", "dpiPacketBuffer"}) {
        EXPECT_EQ(dlsym(lib.handle, hidden), nullptr) << hidden;
    }
}

TEST(DpiExports, CapitalisedNamesBuildTheSamePackets) {
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    auto reg = lib.get<unsigned char *(*)(const char *)>("MKDPIREGISTER");
    auto set = lib.get<snmp_dpi_set_packet *(*)(const char *, int, int, const void *)>("MKDPISET");
    auto list = lib.get<snmp_dpi_set_packet *(*)(snmp_dpi_set_packet *, const char *, int, int,
                                                 const void *)>("MKDPILIST");
    auto resp = lib.get<unsigned char *(*)(int, snmp_dpi_set_packet *)>("MKDPIRESPONSE");
    auto trape = lib.get<unsigned char *(*)(int, int, snmp_dpi_set_packet *, const char *)>(
        "MKDPITRAPE");
    auto parse = lib.get<snmp_dpi_hdr *(*)(const unsigned char *)>("PDPIPACKET");
    auto release = lib.get<void (*)(snmp_dpi_hdr *)>("FDPIPARSE");
    auto lower = lib.get<unsigned char *(*)(const char *)>("mkDPIregister");
    ASSERT_TRUE(reg && set && list && resp && trape && parse && release && lower);

    const unsigned char *a = reg("1.3.6.1.2.1.1.");
    ASSERT_NE(a, nullptr);
    // Six header octets plus 14 characters and a NUL make 21. They are copied because the next
    // call builds into the same buffer.
    const std::string first(reinterpret_cast<const char *>(a), 21);
    EXPECT_EQ(lower("1.3.6.1.2.1.1."), a);  // one buffer behind both names
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(a), 21), first);

    const uint32_t n = 5;
    // The response builder takes the list over, so l is not freed here.
    snmp_dpi_set_packet *l = list(set("1.1", SNMP_TYPE_NUMBER, 4, &n), "1.2", SNMP_TYPE_STRING, 1, "q");
    const unsigned char *r = resp(0, l);
    ASSERT_NE(r, nullptr);
    snmp_dpi_hdr *h = parse(r);
    ASSERT_NE(h, nullptr);
    auto *body = static_cast<snmp_dpi_resp_packet *>(h->packet_body);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->ret_data, nullptr);
    EXPECT_STREQ(body->ret_data->next->object_id, "1.2");
    release(h);
    // A null list is accepted and gives a trap without var binds.
    EXPECT_NE(trape(6, 1, nullptr, "1.3"), nullptr);
}

}  // namespace
