// The capitalised exported names: each forwards to the operation it names.
#include "dpi_internal.h"

extern "C" {

void FDPIPARSE(snmp_dpi_hdr *hdr) { fDPIparse(hdr); }
// Both spellings build into the same packet buffer, so a packet made through one is overwritten by
// the next build through the other.
unsigned char *MKDPIREGISTER(const char *oid_name) { return mkDPIregister(oid_name); }
// A null result still means ret_data has been freed, so a retry needs a newly built list.
unsigned char *MKDPIRESPONSE(int ret_code, snmp_dpi_set_packet *ret_data) {
    return mkDPIresponse(ret_code, ret_data);
}
snmp_dpi_set_packet *MKDPISET(const char *object_id, int type, int value_len, const void *value) {
    return mkDPIset(object_id, type, value_len, value);
}
unsigned char *MKDPITRAP(int generic, int specific, snmp_dpi_set_packet *info) {
    return mkDPItrap(generic, specific, info);
}
// The length field is trusted for the read: a stated 10 means 12 octets must be readable at
// packet.
snmp_dpi_hdr *PDPIPACKET(const unsigned char *packet) { return pDPIpacket(packet); }
// Blocks the caller for up to 3 x 3000 ms, about 9 seconds, when no answer comes, besides the host
// lookup.
int QUERY_DPI_PORT(const char *host, const char *community) {
    return query_DPI_port(host, community);
}
void DPIDEBUG(int level) { DPIdebug(level); }
// Keep the old list pointer until the result is checked; assigning a null result over it would
// leak the list.
snmp_dpi_set_packet *MKDPILIST(snmp_dpi_set_packet *list, const char *object_id, int type,
                               int value_len, const void *value) {
    return mkDPIlist(list, object_id, type, value_len, value);
}
unsigned char *MKDPITRAPE(int generic, int specific, snmp_dpi_set_packet *info,
                          const char *enterprise) {
    return mkDPItrape(generic, specific, info, enterprise);
}

}  // extern "C"
