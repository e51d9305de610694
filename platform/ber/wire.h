// Private helpers shared by the BER layer's element and stream code.
#pragma once
#include <stddef.h>

#include "orvane/ber.h"

// Octets of an element's contents (members included for constructed ones).
size_t berContentSize(const OvPe *pe);
// Octets the definite length of `len` takes (short form below 128).
size_t berLengthSize(size_t len);
