// mibscan against the real agent (snmpd) in a private network namespace:
// every section's report is checked against what net-snmp's own snmpget and
// snmpgetnext say about the same objects. Values that move between the two
// readings (counters, uptime) are compared by type and plausibility: the
// later net-snmp reading is not below mibscan's and not far above it.
// The namespace gets a veth pair with a route and a permanent neighbour on
// 127.2.0.0/16, so the routing, ARP and net-to-media tables have rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>

#include "ovtest.h"
#include "peers.h"

namespace {
// The limit applies to the raw number, whatever its unit: for Timeticks, which count hundredths of
// a second, 100000 is 1000 seconds, for an octet counter it is 100000 octets.
const uint64_t kMaxDrift = 100000;  // counters and ticks between the two readings

// One object as net-snmp printed it. Numbers stay text, so that most checks are a plain string
// comparison; ok stays false when the tool failed or its line could not be read, and name is then
// empty.
struct NsValue {
    bool ok = false;
    std::string name;   // dotted, no leading dot
    std::string type;   // INTEGER, STRING, OID, IpAddress, Counter32, Gauge32, Timeticks, NULL
    std::string value;  // text as mibscan would show it (strings as their octets)
};

// Takes one output line apart by the type prefix that net-snmp prints. For example
// ".1.3.6.1.2.1.1.3.0 = Timeticks: (1234) 0:00:12.34" gives the name "1.3.6.1.2.1.1.3.0", the type
// "Timeticks" and the value "1234".
NsValue parseLine(const std::string &line) {
    NsValue v;
    size_t eq = line.find(" = ");
    if (line.empty() || line[0] != '.' || eq == std::string::npos) {
        return v;
    }
    v.name = line.substr(1, eq - 1);
    std::string rest = line.substr(eq + 3);
    // Cuts the prefix off rest only when it matches; a miss leaves rest untouched, so the next
    // branch of the chain can try its own prefix.
    auto take = [&](const char *prefix) {
        size_t n = strlen(prefix);
        if (rest.compare(0, n, prefix) != 0) {
            return false;
        }
        rest = rest.substr(n);
        return true;
    };
    v.ok = true;
    // A string without octets comes without the "STRING: " prefix, so it needs a branch of its own
    // ahead of the others.
    if (rest == "\"\"") {
        v.type = "STRING";
    } else if (take("STRING: \"")) {
        v.type = "STRING";
        // The bound i + 1 leaves out the closing quote. A backslash is dropped and the character
        // after it taken as it is: from a\"b" the loop collects a"b.
        for (size_t i = 0; i + 1 < rest.size(); i++) {
            if (rest[i] == '\\' && i + 2 < rest.size()) {
                i++;
            }
            v.value += rest[i];
        }
    } else if (take("Hex-STRING: ")) {
        v.type = "STRING";
        std::istringstream in(rest);
        std::string byte;
        // Each blank-separated pair of hex digits becomes one octet, so "00 06 29 1A 2B 3C" gives
        // a value of six octets, not its printed text.
        while (in >> byte) {
            v.value += static_cast<char>(std::stoi(byte, nullptr, 16));
        }
    } else if (take("OID: .")) {
        // The dot belongs to the prefix, which leaves the value without a leading dot, like the
        // names.
        v.type = "OID";
        v.value = rest;
    } else if (take("Timeticks: (")) {
        v.type = "Timeticks";
        // Keeps the raw tick count between the parentheses and drops the readable time after it;
        // expectSame needs a bare number here.
        v.value = rest.substr(0, rest.find(')'));
    } else if (rest == "NULL") {
        v.type = "NULL";
    } else {
        // The remaining types share the form "Type: value", such as "INTEGER: 6". Without a colon
        // the whole text becomes the type and the value stays empty.
        size_t colon = rest.find(": ");
        v.type = rest.substr(0, colon);
        v.value = colon == std::string::npos ? "" : rest.substr(colon + 2);
    }
    return v;
}

// Runs one net-snmp tool for one object. -On prints numeric names with the leading dot that
// parseLine insists on, and -Oe prints enumerations as bare numbers. The MIB settings keep
// installed MIB files out of play, since their display hints would change how values such as
// hardware addresses are printed.
NsValue netsnmp(const char *tool, const std::string &oid) {
    OvRunResult r = ovRun({tool, "-v1", "-c", "public", "-On", "-Oe", "-t", "2", "-r", "1", "127.0.0.1", oid}, "",
                          {"MIBS=", "MIBDIRS=/nonexistent"}, 20);
    // In SNMPv1 a missing object, or a step past the last one, is an error reply and makes the
    // tool fail. Callers therefore read ok == false as "the agent does not have it".
    if (r.exitCode != 0) {
        return NsValue();
    }
    return parseLine(r.out.substr(0, r.out.find('\n')));
}
// Needs the full instance, including the ".0" of a scalar; nsNext takes any OID and answers with
// the first object behind it.
NsValue nsGet(const std::string &oid) { return netsnmp("snmpget", oid); }
NsValue nsNext(const std::string &oid) { return netsnmp("snmpgetnext", oid); }

// False when s is shorter than p, so the empty name of a failed reading matches no column and ends
// the loops that count or walk columns.
bool startsWith(const std::string &s, const std::string &p) { return s.compare(0, p.size(), p) == 0; }

// The values of one column, by instance, walked with snmpgetnext.
std::vector<NsValue> nsColumn(const std::string &column) {
    std::vector<NsValue> out;
    std::string at = column;
    // The bound ends the walk even if the agent kept answering with names inside the column.
    for (int i = 0; i < 1000; i++) {
        NsValue v = nsNext(at);
        // The added dot keeps column 1 from matching column 10 or 11. Leaving the column is the
        // normal end: after the last row of ...2.2.1.1 the next name lies under ...2.2.1.2.
        if (!v.ok || !startsWith(v.name, column + ".")) {
            break;
        }
        out.push_back(v);
        at = v.name;
    }
    return out;
}

// How mibscan shows a value it got as net-snmp's `v`.
std::string shown(const NsValue &v, bool physAddress) {
    // Hardware addresses appear as up to six octets in lower-case hex without separators, filled
    // with blanks to 12 characters: 00:06:29:1a:2b:3c becomes "0006291a2b3c", and an empty address
    // 12 blanks. The limit of six octets also keeps 12 - t.size() from going below zero.
    if (physAddress) {
        std::string t;
        char buf[3];
        for (size_t i = 0; i < 6 && i < v.value.size(); i++) {
            // Without the cast an octet above 0x7f could be sign-extended where char is signed,
            // and would no longer print as two digits.
            snprintf(buf, sizeof buf, "%.2x", static_cast<unsigned char>(v.value[i]));
            t += buf;
        }
        return t + std::string(12 - t.size(), ' ');
    }
    return v.value;
}

// The columns ifPhysAddress, ipNetToMediaPhysAddress and atPhysAddress. The OID has to decide,
// because net-snmp reports these as STRING just like ordinary text.
bool isPhys(const std::string &name) {
    return startsWith(name, "1.3.6.1.2.1.2.2.1.6.") || startsWith(name, "1.3.6.1.2.1.4.22.1.2.") ||
           startsWith(name, "1.3.6.1.2.1.3.1.1.2.");
}

// Compares one printed value with net-snmp's. mib must come from the earlier reading, as moving
// values may only grow from it: 500 followed by 620 passes, 620 followed by 500 does not. Gauges
// and all other types must match exactly. The ASSERT leaves only this helper; the calling test
// goes on.
void expectSame(const std::string &what, const std::string &mib, const NsValue &ns) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(ns.ok);
    if (ns.type == "Counter32" || ns.type == "Timeticks") {
        uint64_t m = std::stoull(mib), n = std::stoull(ns.value);
        EXPECT_LE(m, n);
        EXPECT_LE(n - m, kMaxDrift);
    } else {
        EXPECT_EQ(mib, shown(ns, isPhys(ns.name))) << ns.type;
    }
}

// "Label  value" lines of a group or labelled table, in order.
std::vector<std::pair<std::string, std::string>> labelledLines(const std::string &text) {
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first double blank only, so the value keeps its own blanks; an empty
        // hardware address comes back as 12 blanks. Lines without a double blank, such as empty
        // ones, are skipped.
        size_t gap = line.find("  ");
        if (gap != std::string::npos) {
            out.emplace_back(line.substr(0, gap), line.substr(gap + 2));
        }
    }
    return out;
}

// The part of a report from `header` up to the next header, or the end.
std::string section(const std::string &out, const std::string &header, const std::string &next = "") {
    // An absent header gives an empty text, which callers notice through their row counts or
    // comparisons. An absent next header lets the section run to the end of the report.
    size_t at = out.find(header);
    if (at == std::string::npos) {
        return "";
    }
    at += header.size();
    size_t end = next.empty() ? std::string::npos : out.find(next, at);
    return out.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Gives each test its own veth pair, relay and agent. The members record what has been started,
// because GoogleTest calls TearDown even after a fatal failure in SetUp.
class Agent : public OvTempEnv {
protected:
    void SetUp() override {
        // "ip netns identify" prints the name of the namespace this process is in, and nothing
        // outside a named one. The check stands before the commands below, which change the
        // interfaces and routes of whatever namespace they run in.
        OvRunResult ns = ovRun({"ip", "netns", "identify", std::to_string(getpid())});
        OV_REQUIRE(ns.out.find_first_not_of(" \n") != std::string::npos,
                   "the private network namespace of tests/tools/netns_run.sh");
        OvTempEnv::SetUp();
        for (const char *cmd : {"ip link add ovv0 type veth peer name ovv1", "ip link set ovv0 up",
                                "ip link set ovv1 up", "ip addr add 127.2.0.1/16 dev ovv0",
                                "ip neigh add 127.2.0.2 lladdr 00:06:29:1a:2b:3c dev ovv0 nud permanent",
                                "ip route add 127.3.0.0/16 dev ovv0"}) {
            ASSERT_EQ(system(cmd), 0) << cmd;
            // Set as soon as the first command has succeeded, so that the pair is removed even
            // when a later command fails.
            veth_ = true;
        }
        relay_ = startReqrelayd(dir(), 1);
        ASSERT_GT(relay_, 0);
        snmpd_ = startSnmpd(dir());
        ASSERT_GT(snmpd_, 0) << ovReadFile(path("snmpd.log"));
    }
    // Undoes SetUp in reverse order and skips what was never started. Only the relay's exit status
    // is checked.
    void TearDown() override {
        if (snmpd_ > 0) {
            stopProcess(snmpd_);
        }
        if (relay_ > 0) {
            EXPECT_EQ(stopProcess(relay_), 0);
        }
        if (veth_) {
            EXPECT_EQ(system("ip link del ovv0"), 0);  // takes its peer, address, route and neighbour along
        }
        OvTempEnv::TearDown();
    }
    // A failed exit is recorded without ending the test, and the result is returned either way.
    OvRunResult mibscan(const std::vector<std::string> &keywords) {
        std::vector<std::string> argv = {ovBin("mibscan"), "127.0.0.1", "public"};
        argv.insert(argv.end(), keywords.begin(), keywords.end());
        OvRunResult r = ovRun(argv, "", {}, 60);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r;
    }
    pid_t relay_ = -1, snmpd_ = -1;
    bool veth_ = false;
};

// The place of a label is its object number: labels[k - 1] belongs to the scalar oid.k.0. Labels
// must therefore stay in MIB order and be unique within their group.
struct Group {
    const char *keyword, *header, *oid;
    std::vector<std::string> labels;
};

TEST_F(Agent, GroupsMatchTheAgent) {
    const std::vector<Group> groups = {
        {"sys", "\nSYSTEM group\n\n", "1.3.6.1.2.1.1",
         {"Descr", "ObjectId", "UpTime", "Contact", "Name", "Location", "Services"}},
        {"ip", "\nIP group\n\n", "1.3.6.1.2.1.4",
         {"Forwarding", "DefaultTTL", "ipInReceives", "ipInHdrErrors", "ipInAddrErrors", "ipForwDatagrams",
          "ipInUnknownProtos", "ipInDiscards", "ipInDelivers", "OutRequests", "OutDiscards", "OutNoRoutes",
          "ReasmTimeout", "ReasmReqds", "ReasmOKs", "ReasmFails", "FragOKs", "FragFails", "FragCreates"}},
        {"icmp", "\nICMP group\n\n", "1.3.6.1.2.1.5",
         {"InMsgs", "InErrors", "InDestUnreachs", "InTimeExcds", "InParmProbs", "InSrcQuenchs", "InRedirects",
          "InEchos", "InEchoReps", "InTimestamps", "InTimestampReps", "InAddrMasks", "InAddrMaskReps", "OutMsgs",
          "OutErrors", "OutDestUnreachs", "OutTimeExcds", "OutParmProbs", "OutSrcQuenchs", "OutRedirects",
          "OutEchos", "OutEchoReps", "OutTimestamps", "OutTimestampReps", "OutAddrMasks", "OutAddrMaskReps"}},
        {"udp", "\nUDP group\n\n", "1.3.6.1.2.1.7", {"InDatagrams", "NoPorts", "InErrors", "OutDatagrams"}},
        {"tcp", "\nTCP group\n\n", "1.3.6.1.2.1.6",
         {"RtoAlgorithm", "RtoMin", "RtoMax", "MaxConn", "ActiveOpens", "PassiveOpens", "AttemptFails",
          "EstabResets", "CurrEstab", "InSegs", "OutSegs", "RetransSegs", "TCPtbl", "InErr", "OutRsts"}},
    };
    for (const Group &g : groups) {
        SCOPED_TRACE(g.keyword);
        OvRunResult r = mibscan({g.keyword});
        // rfind with position 0 matches only at the very start, so nothing may be printed ahead of
        // the header.
        ASSERT_EQ(r.out.rfind(g.header, 0), 0u) << r.out;
        std::vector<std::pair<std::string, std::string>> lines = labelledLines(r.out.substr(strlen(g.header)));
        // Printed: every scalar object of the group that the agent has, in order.
        std::vector<std::string> want;
        for (size_t k = 1; k <= g.labels.size(); k++) {
            std::string label = g.labels[k - 1];
            // Object 13 of the tcp group is the connection table, which has no scalar instance.
            // Its entry in the list only holds the place, so that InErr gets number 14.
            if (label != "TCPtbl" && nsGet(std::string(g.oid) + "." + std::to_string(k) + ".0").ok) {
                want.push_back(label);
            }
        }
        std::vector<std::string> got;
        for (auto &[label, value] : lines) {
            got.push_back(label);
            // Turns the printed label back into its object number. An unknown label gives a number
            // one past the list and fails the comparison of got and want below.
            size_t k = std::find(g.labels.begin(), g.labels.end(), label) - g.labels.begin() + 1;
            expectSame(label, value, nsGet(std::string(g.oid) + "." + std::to_string(k) + ".0"));
        }
        EXPECT_EQ(got, want);
    }
}

TEST_F(Agent, LabelledTablesMatchTheAgent) {
    OvRunResult r = mibscan({"iftab", "iproute"});
    // Interface table: every interface, all 22 labels, each value as net-snmp has it.
    std::string ift = section(r.out, "\nInterface table\n");
    // The interface table comes last in this report, so its section needs no next header.
    auto lines = labelledLines(ift);
    NsValue ifNumber = nsGet("1.3.6.1.2.1.2.1.0");
    ASSERT_TRUE(ifNumber.ok);
    // This must be fatal, because the loops below index lines by row * 22 + j. Three interfaces,
    // for example, need 66 lines.
    ASSERT_EQ(lines.size(), 22u * std::stoul(ifNumber.value));
    const std::vector<std::string> ifLabels = {
        "Index",      "Descr",       "Type",         "Mtu",           "Speed",      "PhysAddress",
        "AdminStatus", "OperStatus", "LastChange",   "InOctets",      "InUcastPkts", "InNUcastPkts",
        "InDiscards", "InErrors",    "InUnknownProtos", "OutOctets",  "OutUcastPkts", "OutNUcastPkts",
        "OutDiscards", "OutErrors",  "OutQLen",      "Specific"};
    std::vector<NsValue> indexes = nsColumn("1.3.6.1.2.1.2.2.1.1");
    ASSERT_EQ(indexes.size(), std::stoul(ifNumber.value));
    for (size_t row = 0; row < indexes.size(); row++) {
        for (size_t j = 0; j < 22; j++) {
            const auto &[label, value] = lines[row * 22 + j];
            EXPECT_EQ(label, ifLabels[j]);
            expectSame(label, value, nsGet("1.3.6.1.2.1.2.2.1." + std::to_string(j + 1) + "." + indexes[row].value));
        }
    }
    EXPECT_NE(ift.find("PhysAddress  " + std::string(12, ' ')), std::string::npos);  // lo has none

    // Routing table: the labelled columns up to the first one the agent
    // leaves empty, for every route.
    const std::vector<std::string> routeLabels = {"destination", "intrf", "m1",   "m2",  "m3", "m4",
                                                  "gateway",     "type",  "proto", "age", "mask"};
    size_t columns = 0;
    // A column has rows if the object following its bare OID still lies inside it. If columns 1 to
    // 3 have rows and 4 has none, the answer for 4 lies elsewhere and the count stays at 3.
    while (columns < routeLabels.size() &&
           startsWith(nsNext("1.3.6.1.2.1.4.21.1." + std::to_string(columns + 1)).name,
                      "1.3.6.1.2.1.4.21.1." + std::to_string(columns + 1) + ".")) {
        columns++;
    }
    std::vector<NsValue> dests = nsColumn("1.3.6.1.2.1.4.21.1.1");
    ASSERT_GE(dests.size(), 2u);
    // The routing table comes first in the report although iftab was the first keyword given.
    auto routes = labelledLines(section(r.out, "\nIP routing table\n", "\nInterface table\n"));
    ASSERT_EQ(routes.size(), dests.size() * columns);
    for (size_t row = 0; row < dests.size(); row++) {
        for (size_t j = 0; j < columns; j++) {
            EXPECT_EQ(routes[row * columns + j].first, routeLabels[j]);
            // Routes are indexed by their destination address, so the value from column 1 serves
            // as the instance for the other columns.
            expectSame(routeLabels[j], routes[row * columns + j].second,
                       nsGet("1.3.6.1.2.1.4.21.1." + std::to_string(j + 1) + "." + dests[row].value));
        }
    }
}

// next is the header that follows in the report, empty for the last table; entry is the OID above
// the column numbers; columns is the largest number of columns to compare.
struct Columnar {
    const char *header, *next, *entry;
    size_t columns;
};

// Rows as whitespace-separated fields, without the heading line.
std::vector<std::vector<std::string>> rowsOf(const std::string &text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);  // headings
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::vector<std::string> fields;
        std::string w;
        while (f >> w) {
            fields.push_back(w);
        }
        if (!fields.empty()) {
            rows.push_back(fields);
        }
    }
    return rows;
}

TEST_F(Agent, ColumnarTablesMatchTheAgent) {
    // The keywords are deliberately not in report order, so the loop over the headers shows that
    // the order does not follow the command line.
    OvRunResult r = mibscan({"mediatab", "udptab", "arptab", "ipaddr", "tcptab"});
    const std::vector<Columnar> tables = {
        {"\nTCP connection table\n", "\nIP address table\n", "1.3.6.1.2.1.6.13.1", 5},
        {"\nIP address table\n", "\nARP table\n", "1.3.6.1.2.1.4.20.1", 5},
        {"\nARP table\n", "\nUDP listener table\n", "1.3.6.1.2.1.3.1.1", 3},
        {"\nUDP listener table\n", "\nnet to media table\n", "1.3.6.1.2.1.7.5.1", 2},
        {"\nnet to media table\n", "", "1.3.6.1.2.1.4.22.1", 4},
    };
    // The fixed order: each header follows the one before it.
    size_t at = 0;
    for (const Columnar &t : tables) {
        size_t h = r.out.find(t.header);
        ASSERT_NE(h, std::string::npos) << t.header;
        EXPECT_GE(h, at) << t.header;
        at = h;
    }
    for (const Columnar &t : tables) {
        SCOPED_TRACE(t.header);
        std::string entry = t.entry;
        size_t columns = 0;
        // Counts the leading columns that have rows, as for the routes, but never beyond those
        // listed for the table.
        while (columns < t.columns &&
               startsWith(nsNext(entry + "." + std::to_string(columns + 1)).name,
                          entry + "." + std::to_string(columns + 1) + ".")) {
            columns++;
        }
        std::vector<NsValue> first = nsColumn(entry + ".1");
        // Sets, because the order of rows is not part of this check.
        std::set<std::vector<std::string>> want;
        for (const NsValue &v : first) {
            // Skips the entry and ".1." behind it: "1.3.6.1.2.1.7.5.1.1.127.0.0.1.161" leaves the
            // instance "127.0.0.1.161", which then names the same row in every column.
            std::string instance = v.name.substr(entry.size() + 3);
            std::vector<std::string> row;
            for (size_t c = 1; c <= columns; c++) {
                NsValue cell = nsGet(entry + "." + std::to_string(c) + "." + instance);
                ASSERT_TRUE(cell.ok);
                row.push_back(shown(cell, isPhys(cell.name)));
            }
            want.insert(row);
        }
        std::vector<std::vector<std::string>> rows = rowsOf(section(r.out, t.header, t.next));
        std::set<std::vector<std::string>> got(rows.begin(), rows.end());
        if (entry == "1.3.6.1.2.1.7.5.1") {
            // Each client's own socket is a row of its own reading only.
            EXPECT_EQ(got.size(), want.size());
            // The agent's own listening socket exists during both readings, so this row must be in
            // both sets.
            EXPECT_EQ(got.count({"127.0.0.1", "161"}), 1u);
            EXPECT_EQ(want.count({"127.0.0.1", "161"}), 1u);
        } else {
            EXPECT_EQ(got, want);
        }
        if (entry == "1.3.6.1.2.1.3.1.1" || entry == "1.3.6.1.2.1.4.22.1") {
            // Counts the printed rows rather than the set, so a row printed twice would show up.
            EXPECT_EQ(rows.size(), 1u);  // the permanent neighbour
        }
    }
}

TEST_F(Agent, MachineConfigurationFromThePrivateSubtree) {
    OvRunResult r = mibscan({"conf"});
    // The whole report is compared as text, so headings, padding and the order of the tables count
    // as well as the values.
    EXPECT_EQ(r.out,
              "\nMachine configuration group\nMachine Type  Orvane PC 486\nMemory  16384\n"
              "\nAdapters:\n Index Type Description Slot\n    1   36 TokenRing    3\n    2   41     SCSI    5\n"
              "Fixed disks:\n Index Type   Drive Size\n    1    2       C:  320\n"
              "Software:\n Index Descr Time of Installation\n    1 Base system 1993-05-01\n"
              "    2 Network kit 1993-06-12\n");
    // Reads two of the values through net-snmp too, which ties the expected text above to what the
    // agent really serves.
    EXPECT_EQ(nsGet("1.3.6.1.4.1.2.2.2.1").value, "Orvane PC 486");
    EXPECT_EQ(nsGet("1.3.6.1.4.1.2.2.2.2").value, "16384");
}
}  // namespace
