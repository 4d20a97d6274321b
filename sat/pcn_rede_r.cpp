#include "sat/pcn_rede_r.h"

namespace pdv {

namespace {

using enum TpcnTipoCampo;

std::string Texto(TLeitor& l, const char* tag) { return l.rCampo(tcStr, tag).ComoTexto(); }

int32_t Inteiro(TLeitor& l, const char* tag) {
    try {
        return static_cast<int32_t>(l.rCampo(tcInt, tag).ComoInteiro());
    } catch (const EConvertError&) {
        return 0;
    }
}

}  // namespace

bool TRedeR::LerXml() {
    TRede& r = FRede;
    r.Clear();
    if (FLeitor.rExtrai(1, "config").empty()) return true;

    bool ok = false;
    r.tipoInter = TextoParaTipoInterface(ok, Texto(FLeitor, "tipoInter"));
    r.SSID = Texto(FLeitor, "SSID");
    r.seg = TextoParaSegSemFio(ok, Texto(FLeitor, "seg"));
    r.codigo = Texto(FLeitor, "codigo");
    r.tipoLan = TextoParaTipoLan(ok, Texto(FLeitor, "tipoLan"));
    r.lanIP = Texto(FLeitor, "lanIP");
    r.lanMask = Texto(FLeitor, "lanMask");
    r.lanGW = Texto(FLeitor, "lanGW");
    r.lanDNS1 = Texto(FLeitor, "lanDNS1");
    r.lanDNS2 = Texto(FLeitor, "lanDNS2");
    r.usuario = Texto(FLeitor, "usuario");
    r.senha = Texto(FLeitor, "senha");
    r.proxy = Inteiro(FLeitor, "proxy");
    r.proxy_ip = Texto(FLeitor, "proxy_ip");
    r.proxy_porta = Inteiro(FLeitor, "proxy_porta");
    r.proxy_user = Texto(FLeitor, "proxy_user");
    r.proxy_senha = Texto(FLeitor, "proxy_senha");
    return true;
}

}  // namespace pdv
