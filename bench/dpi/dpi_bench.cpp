// Throughput of the DPI packet code on one core: a RESPONSE with 10 var binds
// (the shape of a typical answer to a GET of several objects) built from
// scratch, the same packet parsed and freed, and, as the limit, a plain copy
// of its octets. The encoder alone (records made once, encoded again and
// again) shows how much of a build is the encoding and how much the heap
// records every var bind consists of.
#include "dpi_internal.h"

#include <benchmark/benchmark.h>
#include <string.h>

#include <vector>

namespace {

constexpr int kBinds = 10;

// Builds the RESPONSE: integers, counters, an address and texts.
unsigned char *buildResponse() {
    static const char *const oids[kBinds] = {
        "1.3.6.1.2.1.2.2.1.1.1",  "1.3.6.1.2.1.2.2.1.2.1",  "1.3.6.1.2.1.2.2.1.3.1",
        "1.3.6.1.2.1.2.2.1.5.1",  "1.3.6.1.2.1.2.2.1.10.1", "1.3.6.1.2.1.2.2.1.16.1",
        "1.3.6.1.2.1.4.20.1.1.1", "1.3.6.1.2.1.1.5.0",      "1.3.6.1.2.1.1.3.0",
        "1.3.6.1.2.1.1.6.0",
    };
    const uint32_t one = 1, six = 6, speed = 10000000, in = 123456789, out = 987654321;
    const unsigned char addr[4] = {127, 0, 0, 1};
    snmp_dpi_set_packet *l = mkDPIset(oids[0], SNMP_TYPE_NUMBER, 4, &one);
    l = mkDPIlist(l, oids[1], SNMP_TYPE_TEXT, 4, "eth0");
    l = mkDPIlist(l, oids[2], SNMP_TYPE_NUMBER, 4, &six);
    l = mkDPIlist(l, oids[3], SNMP_TYPE_GAUGE, 4, &speed);
    l = mkDPIlist(l, oids[4], SNMP_TYPE_COUNTER, 4, &in);
    l = mkDPIlist(l, oids[5], SNMP_TYPE_COUNTER, 4, &out);
    l = mkDPIlist(l, oids[6], SNMP_TYPE_INTERNET, 4, addr);
    l = mkDPIlist(l, oids[7], SNMP_TYPE_TEXT, 11, "workstation");
    l = mkDPIlist(l, oids[8], SNMP_TYPE_TICKS, 4, &in);
    l = mkDPIlist(l, oids[9], SNMP_TYPE_STRING, 9, "rack 4/12");
    return mkDPIresponse(0, l);
}

std::vector<unsigned char> builtOctets() {
    const unsigned char *p = buildResponse();
    return std::vector<unsigned char>(p, p + 2 + ((size_t)p[0] << 8 | p[1]));
}

void BM_BuildResponse10(benchmark::State &state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(buildResponse());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["octets"] = (double)builtOctets().size();
}
BENCHMARK(BM_BuildResponse10);

void BM_EncodeOnlyResponse10(benchmark::State &state) {
    const std::vector<unsigned char> packet = builtOctets();
    snmp_dpi_hdr *hdr = pDPIpacket(packet.data());
    for (auto _ : state) {
        benchmark::DoNotOptimize(cDPIpacket(hdr));
    }
    fDPIparse(hdr);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeOnlyResponse10);

void BM_ParseAndFreeResponse10(benchmark::State &state) {
    const std::vector<unsigned char> packet = builtOctets();
    for (auto _ : state) {
        snmp_dpi_hdr *hdr = pDPIpacket(packet.data());
        benchmark::DoNotOptimize(hdr);
        fDPIparse(hdr);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseAndFreeResponse10);

void BM_CopyResponse10(benchmark::State &state) {
    const std::vector<unsigned char> packet = builtOctets();
    std::vector<unsigned char> dest(packet.size());
    for (auto _ : state) {
        memcpy(dest.data(), packet.data(), packet.size());
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyResponse10);

}  // namespace

BENCHMARK_MAIN();
