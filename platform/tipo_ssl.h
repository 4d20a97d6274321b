// The TLS version choice of the HTTP transports, in its stored order. Only
// LT_all (TLS 1.2 or newer) and LT_TLSv1_2 are ever spoken; the others name
// protocols that are refused before any connection.
#pragma once

#include "platform/enumerado.h"

namespace pdv {

PDV_ENUMERADO(TSSLType, LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_SSHv2);

}  // namespace pdv
