/*
 * Fills the bound TRede from the first "config" group of the text, clearing it beforehand so that
 * no value of an earlier document survives.
 */
#include "sat/pcn_rede_r.h"

namespace pdv {

bool TRedeR::LerXml() {
    TRede& r = FRede;
    r.Clear();
    // Without a "config" group the model stays cleared and no field is looked up.
    if (FLeitor.rExtrai(1, "config").empty()) return true;

    // Each element is looked up whatever the interface, LAN type or proxy, even those the writer
    // would leave out.
    r.tipoInter = FLeitor.Codigo(TextoParaTipoInterface, "tipoInter");
    r.SSID = FLeitor.Texto("SSID");
    r.seg = FLeitor.Codigo(TextoParaSegSemFio, "seg");
    r.codigo = FLeitor.Texto("codigo");
    r.tipoLan = FLeitor.Codigo(TextoParaTipoLan, "tipoLan");
    r.lanIP = FLeitor.Texto("lanIP");
    r.lanMask = FLeitor.Texto("lanMask");
    r.lanGW = FLeitor.Texto("lanGW");
    r.lanDNS1 = FLeitor.Texto("lanDNS1");
    r.lanDNS2 = FLeitor.Texto("lanDNS2");
    r.usuario = FLeitor.Texto("usuario");
    r.senha = FLeitor.Texto("senha");
    r.proxy = FLeitor.Inteiro("proxy");
    r.proxy_ip = FLeitor.Texto("proxy_ip");
    r.proxy_porta = FLeitor.Inteiro("proxy_porta");
    r.proxy_user = FLeitor.Texto("proxy_user");
    r.proxy_senha = FLeitor.Texto("proxy_senha");
    return true;
}

}  // namespace pdv
