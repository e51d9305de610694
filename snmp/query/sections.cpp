// Read-only descriptions of the report's tables and groups.
#include "mibscan.h"

namespace {
// Place in the array is the column number: the walker asks for entry.1 up to entry.11, so
// "gateway", seventh here, belongs to column 7. Adding or dropping a label changes which columns
// are requested.
const char *const kIpRouteLabels[] = {"destination", "intrf", "m1",   "m2",  "m3",  "m4",
                                      "gateway",     "type",  "proto", "age", "mask"};
// Titles of an unlabelled table are printed with nothing between them, so the blanks inside the
// strings are the whole spacing of the heading line. Column 2 is a physical address, which
// save_SNMP_var stores as exactly twelve characters.
const char *const kMediaHead[] = {" index", " physaddr", "       netaddr", "       type"};
const char *const kTcpConnHead[] = {"  state", "     l_addr", "    lport", "    r_addr", "       rport"};
const char *const kUdpHead[] = {"         address", "  port"};
const char *const kIpAddrHead[] = {"    address", "      intrf", "     mask", "      bcast", " reasm"};
const char *const kArpHead[] = {" intrf", " hware addr   ", "   ip addr"};
const char *const kIfLabels[] = {"Index",         "Descr",        "Type",          "Mtu",
                                 "Speed",         "PhysAddress",  "AdminStatus",   "OperStatus",
                                 "LastChange",    "InOctets",     "InUcastPkts",   "InNUcastPkts",
                                 "InDiscards",    "InErrors",     "InUnknownProtos", "OutOctets",
                                 "OutUcastPkts",  "OutNUcastPkts", "OutDiscards",  "OutErrors",
                                 "OutQLen",       "Specific"};
const char *const kAdapterHead[] = {" Index", " Type", " Description", " Slot"};
const char *const kDiskHead[] = {" Index", " Type", "   Drive", " Size"};
const char *const kSoftwareHead[] = {" Index", " Descr", " Time of Installation"};

const char *const kSystemLabels[] = {"Descr", "ObjectId", "UpTime", "Contact", "Name", "Location", "Services"};
// Object 20 of this group begins the IP address table. With 19 labels, an answer numbered 20 after
// FragCreates is above the count, and walk_MIB_group stops before printing a table cell as a
// scalar.
const char *const kIpLabels[] = {"Forwarding",   "DefaultTTL",     "ipInReceives",      "ipInHdrErrors",
                                 "ipInAddrErrors", "ipForwDatagrams", "ipInUnknownProtos", "ipInDiscards",
                                 "ipInDelivers", "OutRequests",    "OutDiscards",       "OutNoRoutes",
                                 "ReasmTimeout", "ReasmReqds",     "ReasmOKs",          "ReasmFails",
                                 "FragOKs",      "FragFails",      "FragCreates"};
const char *const kIcmpLabels[] = {"InMsgs",        "InErrors",         "InDestUnreachs", "InTimeExcds",
                                   "InParmProbs",   "InSrcQuenchs",     "InRedirects",    "InEchos",
                                   "InEchoReps",    "InTimestamps",     "InTimestampReps", "InAddrMasks",
                                   "InAddrMaskReps", "OutMsgs",         "OutErrors",      "OutDestUnreachs",
                                   "OutTimeExcds",  "OutParmProbs",     "OutSrcQuenchs",  "OutRedirects",
                                   "OutEchos",      "OutEchoReps",      "OutTimestamps",  "OutTimestampReps",
                                   "OutAddrMasks",  "OutAddrMaskReps"};
const char *const kUdpLabels[] = {"InDatagrams", "NoPorts", "InErrors", "OutDatagrams"};
// Object 13 of the TCP group is the connection table, so "TCPtbl" holds its place. walk_MIB_group
// steps over such a table by asking for 1.3.6.1.2.1.6.14.0 next and prints that answer with
// labels[14 - 1]; without the placeholder, InErr and OutRsts would slide onto the wrong objects.
const char *const kTcpLabels[] = {"RtoAlgorithm", "RtoMin",       "RtoMax", "MaxConn",  "ActiveOpens",
                                  "PassiveOpens", "AttemptFails", "EstabResets", "CurrEstab", "InSegs",
                                  "OutSegs",      "RetransSegs",  "TCPtbl", "InErr",    "OutRsts"};

// N is deduced from the array type, so a plain pointer does not compile here, and the result is a
// constant that the assertions below can check.
template <typename T, int N> constexpr int countOf(T (&)[N]) { return N; }
}  // namespace

// The entry name has no trailing dot because the walker appends ".1", ".2" and so on. The 1
// selects labelled rows: no heading line is printed, and the labels are passed along with each
// row.
const SnmpTableDesc kIpRouteTable = {"\nIP routing table\n", 1, "1.3.6.1.2.1.4.21.1", countOf(kIpRouteLabels),
                                     kIpRouteLabels};
const SnmpTableDesc kMediaTable = {"\nnet to media table\n", 0, "1.3.6.1.2.1.4.22.1", countOf(kMediaHead),
                                   kMediaHead};
const SnmpTableDesc kTcpConnTable = {"\nTCP connection table\n", 0, "1.3.6.1.2.1.6.13.1", countOf(kTcpConnHead),
                                     kTcpConnHead};
const SnmpTableDesc kUdpTable = {"\nUDP listener table\n", 0, "1.3.6.1.2.1.7.5.1", countOf(kUdpHead), kUdpHead};
const SnmpTableDesc kIpAddrTable = {"\nIP address table\n", 0, "1.3.6.1.2.1.4.20.1", countOf(kIpAddrHead),
                                    kIpAddrHead};
const SnmpTableDesc kArpTable = {"\nARP table\n", 0, "1.3.6.1.2.1.3.1.1", countOf(kArpHead), kArpHead};
const SnmpTableDesc kIfTable = {"\nInterface table\n", 1, "1.3.6.1.2.1.2.2.1", countOf(kIfLabels), kIfLabels};
const SnmpTableDesc kAdapterTable = {"\nAdapters:\n", 0, "1.3.6.1.4.1.2.2.2.4", countOf(kAdapterHead),
                                     kAdapterHead};
const SnmpTableDesc kDiskTable = {"Fixed disks:\n", 0, "1.3.6.1.4.1.2.2.2.6", countOf(kDiskHead), kDiskHead};
const SnmpTableDesc kSoftwareTable = {"Software:\n", 0, "1.3.6.1.4.1.2.2.3", countOf(kSoftwareHead),
                                      kSoftwareHead};

// The start name has to be the group name plus ".1.0", because walk_MIB_group uses its length to
// tell scalars from table cells. Here that is 17 characters: 1.3.6.1.2.1.1.7.0 has no dot from
// there on, while a cell such as 1.3.6.1.2.1.7.5.1.1 in the UDP group does.
const SnmpGroupDesc kSystemGroup = {"\nSYSTEM group\n", "1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1",
                                    countOf(kSystemLabels), kSystemLabels};
const SnmpGroupDesc kIpGroup = {"\nIP group\n", "1.3.6.1.2.1.4.1.0", "1.3.6.1.2.1.4", countOf(kIpLabels), kIpLabels};
const SnmpGroupDesc kIcmpGroup = {"\nICMP group\n", "1.3.6.1.2.1.5.1.0", "1.3.6.1.2.1.5", countOf(kIcmpLabels),
                                  kIcmpLabels};
const SnmpGroupDesc kUdpGroup = {"\nUDP group\n", "1.3.6.1.2.1.7.1.0", "1.3.6.1.2.1.7", countOf(kUdpLabels),
                                 kUdpLabels};
const SnmpGroupDesc kTcpGroup = {"\nTCP group\n", "1.3.6.1.2.1.6.1.0", "1.3.6.1.2.1.6", countOf(kTcpLabels),
                                 kTcpLabels};

const char *const kMachineTypeOid = "1.3.6.1.4.1.2.2.2.1";
const char *const kMemoryOid = "1.3.6.1.4.1.2.2.2.2";

// A missing comma would join two neighbouring literals into one string, and every later label
// would name the wrong column. The lower count shows it at compile time.
static_assert(countOf(kIpRouteLabels) == 11 && countOf(kMediaHead) == 4 && countOf(kTcpConnHead) == 5 &&
              countOf(kIfLabels) == 22 && countOf(kIpAddrHead) == 5 && countOf(kArpHead) == 3);
static_assert(countOf(kSystemLabels) == 7 && countOf(kIpLabels) == 19 && countOf(kIcmpLabels) == 26 &&
              countOf(kUdpLabels) == 4 && countOf(kTcpLabels) == 15);
