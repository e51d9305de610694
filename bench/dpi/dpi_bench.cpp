// Throughput of the DPI packet code on one core: a RESPONSE with 10 var binds
// (the shape of a typical answer to a GET of several objects) built from
// scratch, the same packet parsed and freed, and, as the limit, a plain copy
// of its octets. The encoder alone (records made once, encoded again and
// again) shows how much of a build is the encoding and how much the heap
// records every var bind consists of. The allocations alone are the floor of
// the other two: the heap blocks a build (a node, its object identifier and
// its value per var bind) and a parse (those, a header and a body) must make,
// of the same sizes, made and freed with nothing else done.
#include "dpi_internal.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

namespace {

constexpr int kBinds = 10;

const char *const kOids[kBinds] = {
    "1.3.6.1.2.1.2.2.1.1.1",  "1.3.6.1.2.1.2.2.1.2.1",  "1.3.6.1.2.1.2.2.1.3.1",
    "1.3.6.1.2.1.2.2.1.5.1",  "1.3.6.1.2.1.2.2.1.10.1", "1.3.6.1.2.1.2.2.1.16.1",
    "1.3.6.1.2.1.4.20.1.1.1", "1.3.6.1.2.1.1.5.0",      "1.3.6.1.2.1.1.3.0",
    "1.3.6.1.2.1.1.6.0",
};
// Value lengths of the var binds below, in order.
const size_t kValueLens[kBinds] = {4, 4, 4, 4, 4, 4, 4, 11, 4, 9};

// Builds the RESPONSE: integers, counters, an address and texts.
unsigned char *buildResponse() {
    const char *const *oids = kOids;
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

// The heap blocks of the 10 var binds (node, object identifier, value), made
// in list order and freed in list order, as a build or a parse and its
// fDPIparse do; withRecords adds the header and body records a parse returns.
void allocationsOnly(benchmark::State &state, bool withRecords) {
    for (auto _ : state) {
        void *hdr = nullptr;
        void *body = nullptr;
        if (withRecords) {
            hdr = calloc(1, sizeof(snmp_dpi_hdr));
            body = calloc(1, sizeof(snmp_dpi_resp_packet));
        }
        void *blocks[kBinds][3];
        for (int i = 0; i < kBinds; i++) {
            blocks[i][0] = calloc(1, sizeof(snmp_dpi_set_packet));
            blocks[i][1] = malloc(strlen(kOids[i]) + 1);
            blocks[i][2] = malloc(kValueLens[i]);
        }
        benchmark::DoNotOptimize(blocks);
        for (int i = 0; i < kBinds; i++) {
            free(blocks[i][1]);
            free(blocks[i][2]);
            free(blocks[i][0]);
        }
        free(body);
        free(hdr);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_AllocationsOfBuild10(benchmark::State &state) { allocationsOnly(state, false); }
BENCHMARK(BM_AllocationsOfBuild10);

void BM_AllocationsOfParse10(benchmark::State &state) { allocationsOnly(state, true); }
BENCHMARK(BM_AllocationsOfParse10);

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
