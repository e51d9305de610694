// Out-of-memory on every allocation in turn: each builder and the parser
// must give NULL (or a record with the unreadable part NULL), free what it
// made and what it was handed, and never pass off a partial result as whole.
// The sanitizer build reports every leak and double free.
#include "dpi_internal.h"
#include "dpi_test_util.h"

#include <functional>

namespace {

// Runs `call` with the n-th allocation failing, for n = 0, 1, ... until a run
// meets no fault; `check` gets the result and whether a fault was injected.
// Returns the number of faults injected.
template <typename R>
int everyFault(const std::function<R()> &call, const std::function<void(R, bool)> &check) {
    for (int n = 0; n < 200; n++) {
        dpiFailAfter = n;
        R r = call();
        const bool faulted = dpiFailAfter == -1;
        dpiFailAfter = -1;
        check(r, faulted);
        if (!faulted) {
            return n;
        }
    }
    ADD_FAILURE() << "no fault-free run";
    return 0;
}

snmp_dpi_set_packet *threeBinds() {
    const uint32_t v = 9;
    snmp_dpi_set_packet *l = mkDPIset("1.1", SNMP_TYPE_COUNTER, 4, &v);
    l = mkDPIlist(l, "1.2", SNMP_TYPE_STRING, 2, "ok");
    return mkDPIlist(l, "1.3", SNMP_TYPE_EMPTY, 0, nullptr);
}

// A fresh three-bind list, made with the fault hook paused.
snmp_dpi_set_packet *listOutsideFaults() {
    const int saved = dpiFailAfter;
    dpiFailAfter = -1;
    snmp_dpi_set_packet *l = threeBinds();
    dpiFailAfter = saved;
    return l;
}

// Each builder against a failure of each of its allocations in turn; the
// count is how many it makes. RESPONSE and TRAP keep their records on the
// stack, so a list handed to them is all they have on the heap.
TEST(DpiFaults, BuildersFreeWhatTheyAreHanded) {
    struct Case {
        const char *title;
        std::function<unsigned char *()> build;
        int allocations;
    } const cases[] = {
        {"response", [] { return mkDPIresponse(0, listOutsideFaults()); }, 0},
        {"trap", [] { return mkDPItrap(6, 1, listOutsideFaults()); }, 0},
        {"trape", [] { return mkDPItrape(6, 1, listOutsideFaults(), "1.3.6.1.4.1.2"); }, 0},
        {"register", [] { return mkDPIregister("1.3.6.1.4.1.2."); }, 3},
        {"get next", [] { return mkMIBquery(SNMP_DPI_GET_NEXT, "1.1", "1.", 0, 0, nullptr); }, 4},
        {"set", [] { return mkMIBquery(SNMP_DPI_SET, "1.1", nullptr, SNMP_TYPE_TEXT, 1, "t"); }, 4},
    };
    for (const Case &c : cases) {
        const Bytes whole = built(c.build());
        ASSERT_FALSE(whole.empty()) << c.title;
        const int faults = everyFault<Bytes>(
            [&] { return built(c.build()); },
            [&](Bytes got, bool faulted) {
                if (faulted) {
                    EXPECT_TRUE(got.empty()) << c.title;
                } else {
                    EXPECT_EQ(got, whole) << c.title;
                }
            });
        EXPECT_EQ(faults, c.allocations) << c.title;
    }
}

TEST(DpiFaults, ConstructorsLeaveTheListAlone) {
    snmp_dpi_set_packet *list = threeBinds();
    everyFault<snmp_dpi_set_packet *>(
        [&] { return mkDPIlist(list, "1.4", SNMP_TYPE_STRING, 3, "abc"); },
        [&](snmp_dpi_set_packet *got, bool faulted) {
            int n = 0;
            for (snmp_dpi_set_packet *vb = list; vb != nullptr; vb = vb->next) {
                n++;
            }
            if (faulted) {
                EXPECT_EQ(got, nullptr);
                EXPECT_EQ(n, 3);
            } else {
                EXPECT_EQ(got, list);
                EXPECT_EQ(n, 4);
            }
        });
    everyFault<snmp_dpi_set_packet *>(
        [] { return mkDPIset("1.5", SNMP_TYPE_TEXT, 2, "hi"); },
        [](snmp_dpi_set_packet *got, bool faulted) {
            EXPECT_EQ(got == nullptr, faulted);
            dpiFreeList(got);
        });
    dpiFreeList(list);
}

// A summary of what a parse gave: the type and every text and length read.
std::string describe(const snmp_dpi_hdr *h) {
    if (h == nullptr) {
        return "null";
    }
    std::string s = "type " + std::to_string(h->packet_type);
    auto binds = [&](const snmp_dpi_set_packet *vb) {
        for (; vb != nullptr; vb = vb->next) {
            s += std::string(" ") + vb->object_id + "/" + std::to_string(vb->value_len);
        }
    };
    const void *b = h->packet_body;
    if (b == nullptr) {
        return s + " no body";
    }
    switch (h->packet_type) {
    case SNMP_DPI_GET_NEXT:
        s += std::string(" ") + static_cast<const snmp_dpi_next_packet *>(b)->object_id + " " +
             static_cast<const snmp_dpi_next_packet *>(b)->group_id;
        break;
    case SNMP_DPI_SET:
        binds(static_cast<const snmp_dpi_set_packet *>(b));
        break;
    case SNMP_DPI_TRAP: {
        const auto *t = static_cast<const snmp_dpi_trap_packet *>(b);
        s += std::string(" ") + (t->enterprise != nullptr ? t->enterprise : "-");
        binds(t->info);
        break;
    }
    case SNMP_DPI_RESPONSE:
        binds(static_cast<const snmp_dpi_resp_packet *>(b)->ret_data);
        break;
    default:
        s += std::string(" ") + static_cast<const snmp_dpi_get_packet *>(b)->object_id;
        break;
    }
    return s;
}

TEST(DpiFaults, ParserFreesWhatItReadOfABody) {
    const Bytes binds = cat({varBind("1.1", 0x81, be32(1)), varBind("1.2", 2, {'x', 'y'}),
                             varBind("1.3", 0x85, {1, 2, 3, 4})});
    const Bytes packets[] = {
        packet(1, text("1.3.6.1")),
        packet(2, cat({text("1.3.6.1"), text("1.3.")})),
        packet(3, binds),
        packet(4, cat({be32(6), be32(1), text("1.3.6.1.4.1.2"), binds})),
        packet(2, 1, 0, 4, cat({{6, 1}, binds})),
        packet(5, cat({{0}, binds})),
    };
    for (const Bytes &p : packets) {
        snmp_dpi_hdr *h = pDPIpacket(p.data());
        const std::string whole = describe(h);
        fDPIparse(h);
        const int faults = everyFault<snmp_dpi_hdr *>(
            [&] { return pDPIpacket(p.data()); },
            [&](snmp_dpi_hdr *got, bool faulted) {
                if (faulted) {
                    EXPECT_NE(describe(got), whole) << hex(p);
                } else {
                    EXPECT_EQ(describe(got), whole) << hex(p);
                }
                fDPIparse(got);
            });
        EXPECT_GT(faults, 1) << hex(p);
    }
}

}  // namespace
