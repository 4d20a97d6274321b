// TRede: how a SAT device reaches the network (wired or wireless interface,
// wireless security, DHCP, PPPoE or a fixed address, proxy), as the "config"
// document that the device's network-configuration function takes; and the
// text codes of its three enumerations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/enumerado.h"

namespace pdv {

PDV_ENUMERADO(TTipoInterface, infETHE, infWIFI);
PDV_ENUMERADO(TSegSemFio, segNONE, segWEP, segWPA, segWPA2, segWPA_PERSONAL, segWPA_ENTERPRISE);
PDV_ENUMERADO(TTipoLan, lanDHCP, lanPPPoE, lanIPFIX);

// The codes of the document ("ETHE", "WPA2", "PPPoE" ...; segNONE has none).
// Reading ignores letter case; an unknown code gives the first element with
// ok false.
std::string TipoInterfaceParaTexto(TTipoInterface t);
TTipoInterface TextoParaTipoInterface(bool& ok, std::string_view s);
std::string SegSemFioParaTexto(TSegSemFio t);
TSegSemFio TextoParaSegSemFio(bool& ok, std::string_view s);
std::string TipoLanParaTexto(TTipoLan t);
TTipoLan TextoParaTipoLan(bool& ok, std::string_view s);

class TRede {
  public:
    // Cleared: the member defaults are the cleared values.
    TRede() = default;
    void Clear() { *this = TRede(); }

    TTipoInterface tipoInter = TTipoInterface::infETHE;
    // Wireless network: name, security and its pass phrase or key.
    std::string SSID;
    TSegSemFio seg = TSegSemFio::segNONE;
    std::string codigo;
    TTipoLan tipoLan = TTipoLan::lanDHCP;
    // Fixed address.
    std::string lanIP;
    std::string lanMask;
    std::string lanGW;
    std::string lanDNS1;
    std::string lanDNS2;
    // PPPoE login.
    std::string usuario;
    std::string senha;
    // 0 no proxy, 1 proxy with configuration, 2 transparent proxy.
    int32_t proxy = 0;
    std::string proxy_ip;
    int32_t proxy_porta = 0;
    std::string proxy_user;
    std::string proxy_senha;

    // The "config" document, indented three blanks a level, CR LF lines. It
    // carries the key and the passwords in the clear, as the device takes
    // them: never log it as it is.
    std::string AsXMLString();
    // Fills the model from a document (cleared first).
    void SetAsXMLString(const std::string& AValue);

    // The file read as text into SetAsXMLString; file errors raise.
    bool LoadFromFile(const std::string& AFileName);
    // AsXMLString into the file, created with mode 0600 (it holds secrets);
    // ApenasTagsAplicacao is not used. File errors raise.
    bool SaveToFile(const std::string& AFileName, bool ApenasTagsAplicacao = false);
};

}  // namespace pdv
